#pragma once

#include <string>
#include <string_view>

#include "preview/AddressPolicy.hpp"

namespace kestrun::preview {

// Checks an address a preview is asked for, or a redirect leads to, before anything is fetched: http or
// https with a host, no user name or password, a valid port, and a host that is not a refused address in
// any spelling. Answers the address in normal form without its fragment; throws a refusal otherwise.
// A host name passes here; what it resolves to is checked again when the connection is made.
std::string acceptPreviewUrl(std::string_view text, const AddressPolicy& policy);

// The host of an accepted address, without brackets around IPv6 literals.
std::string hostOf(std::string_view acceptedUrl);

}  // namespace kestrun::preview
