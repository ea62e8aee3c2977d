#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>

#include "store/UserRepository.hpp"

namespace kestrun::store {

// Reads one user with its password hash where `column` equals `value`; `column` is a fixed name from our
// code.
std::optional<Credentials> selectCredentials(soci::session& sql, const char* column,
                                             const std::string& value);

}  // namespace kestrun::store
