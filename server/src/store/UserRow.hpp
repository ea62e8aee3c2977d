#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>

#include "store/RowReader.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::store {

// The user columns in the order `readUser` expects, each prefixed with `alias` (e.g. "u."), followed by the
// style classes of the items the user wears. Without an alias the table is named "users".
std::string userColumns(const std::string& alias = "");
constexpr std::size_t kUserColumnCount = 24;

// Reads the user from the columns of `userColumns`, starting at `first`.
model::User readUser(const RowReader& row, std::size_t first = 0);

// Reads one user with its password hash where `column` equals `value`; `column` is a fixed name from our
// code.
std::optional<Credentials> selectCredentials(soci::session& sql, const char* column,
                                             const std::string& value);

}  // namespace kestrun::store
