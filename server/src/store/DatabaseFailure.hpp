#pragma once

#include <string_view>

namespace soci {
class session;
class soci_error;
}  // namespace soci

namespace kestrun::store {

// What a failed database call says about the database behind it.
enum class DatabaseFailure {
    // The statement was wrong for the data (a broken constraint, a type, a deadlock): the connection is fine.
    Statement,
    // The database cannot serve now, but the connection need not be replaced (an SQLite file that is
    // locked for too long, read-only or gone).
    Unavailable,
    // The connection is gone: it must be opened anew before it serves again.
    ConnectionLost,
};

// A PostgreSQL error by its SQLSTATE (five characters, blank when libpq gave none) and whether libpq holds
// the connection for broken.
DatabaseFailure postgresqlFailure(std::string_view sqlstate, bool connectionBroken);

// An SQLite error by its extended result code.
DatabaseFailure sqliteFailure(int extendedResultCode);

// The failure of a call on `connection`.
DatabaseFailure failureOf(const soci::soci_error& error, soci::session& connection);

// Whether a PostgreSQL connection that sits unused was closed by its server meanwhile (a restart, an
// administrator ending it): reads what the server sent without waiting.
bool postgresqlConnectionDropped(soci::session& connection);

}  // namespace kestrun::store
