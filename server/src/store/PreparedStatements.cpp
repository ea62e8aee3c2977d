#include "store/PreparedStatements.hpp"

#include <soci/sqlite3/soci-sqlite3.h>

namespace kestrun::store {
namespace {

thread_local PreparedStatements* leased = nullptr;

}  // namespace

PreparedStatements::PreparedStatements(soci::session& connection)
    : connection_(connection), sqlite_(connection.get_backend_name() == "sqlite3") {}

PreparedStatements* PreparedStatements::of(soci::session& sql) {
    if (leased == nullptr || leased->connection_.get_backend() != sql.get_backend()) return nullptr;
    return leased;
}

void PreparedStatements::finish(soci::statement& statement) {
    // An SQLite statement that stopped before its last row keeps its read transaction open until reset.
    if (sqlite_)
        sqlite_api::sqlite3_reset(
            static_cast<soci::sqlite3_statement_backend*>(statement.get_backend())->stmt_);
}

PreparedStatements::Lease::Lease(PreparedStatements& statements) : previous_(leased) { leased = &statements; }

PreparedStatements::Lease::~Lease() { leased = previous_; }

}  // namespace kestrun::store
