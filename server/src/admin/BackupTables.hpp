#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/Database.hpp"

namespace kestrun::admin {

// The tables a backup holds, parents before children, so rows go back in this order without breaking a
// foreign key. Sign-in sessions and reset or e-mail-change tokens stay out: after a restore everyone signs
// in again, and no pending link of the old system works on the new one.
const std::vector<std::string>& backedUpTables();

// True for a table the backup leaves out on purpose: the sessions and tokens above, the migration record
// (the backup names its version instead) and the search index, which the target rebuilds as rows arrive.
bool leftOutOfBackup(const std::string& table);

// The columns of `table` that take values, in their order: computed columns (PostgreSQL's search words)
// are left out.
std::vector<std::string> writableColumns(soci::session& sql, store::Engine engine, const std::string& table);

// The newest migration recorded as applied; 0 when none is.
int appliedMigration(store::Database& database);

// The newest migration this program carries.
int newestMigration();

// How many rows of a table go by between two progress lines.
inline constexpr std::int64_t kProgressRows = 100000;

}  // namespace kestrun::admin
