#pragma once

#include "domain/Refusal.hpp"

namespace kestrun::api {

// The HTTP status that answers a refusal of this kind.
int httpStatusOf(domain::RefusalKind kind);

}  // namespace kestrun::api
