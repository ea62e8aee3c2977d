#pragma once

#include <string>
#include <vector>

#include "store/Database.hpp"

namespace kestrun::store {

struct Migration {
    int version;
    std::string name;
    // Statements separated by ";" at the end of a line. A line "-- engine: sqlite" (or "postgresql")
    // makes the statements after it run on that engine only, "-- engine: all" on both again.
    std::string sql;
};

// The migration's statements that run on `engine`, in order.
std::vector<std::string> statementsOf(const std::string& sql, Engine engine);

// The migrations compiled into the binary, oldest first.
const std::vector<Migration>& embeddedMigrations();

// Applies every migration newer than the database's version, each in its own transaction.
// Returns the number applied.
int migrate(Database& database, const std::vector<Migration>& migrations = embeddedMigrations());

// The versions recorded as applied, ascending.
std::vector<int> appliedVersions(Database& database);

}  // namespace kestrun::store
