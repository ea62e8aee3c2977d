// A file of the store that calls up into the domain, which the store's library does not link.
#include <string>

#include "domain/Validation.hpp"

namespace kestrun::store {
std::string trimmedForStorage(const std::string& text) { return domain::trim(text); }
}  // namespace kestrun::store
