#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/Database.hpp"

namespace kestrun::store {

// The database's own tables, as its catalogue names them.
std::vector<std::string> tablesInDatabase(soci::session& sql, Engine engine);

// A table or column name as an SQL identifier.
std::string quotedName(const std::string& name);

// Adds what stands after each "/uploads/" of the text: the names of stored files it refers to, and
// possibly other words that callers compare with the names they hold.
void collectUploadNames(std::string_view text, std::set<std::string>& names);

}  // namespace kestrun::store
