#pragma once

#include <string>
#include <vector>

namespace kestrun::store {

class Database;

struct Migration {
    int version;
    std::string name;
    std::string sql;  // statements separated by ";" at the end of a line
};

// The migrations compiled into the binary, oldest first.
const std::vector<Migration>& embeddedMigrations();

// Applies every migration newer than the database's version, each in its own transaction.
// Returns the number applied.
int migrate(Database& database, const std::vector<Migration>& migrations = embeddedMigrations());

// The versions recorded as applied, ascending.
std::vector<int> appliedVersions(Database& database);

}  // namespace kestrun::store
