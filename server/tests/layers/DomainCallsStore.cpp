// A file of the domain that calls down into the store, as the domain may: it links.
#include <string>

#include "store/Database.hpp"

namespace kestrun::domain {
std::string connectionOf(const std::string& url) { return store::libpqConnectionString(url); }
}  // namespace kestrun::domain
