#pragma once

#include <exception>
#include <optional>

#include "domain/Refusal.hpp"

namespace kestrun::domain {

// The refusal a user reads for a failure below the rules that is no fault of the request, such as a
// database that is away for a moment; none for a failure that is a bug.
std::optional<Refusal> refusalForFailure(const std::exception& failure);

}  // namespace kestrun::domain
