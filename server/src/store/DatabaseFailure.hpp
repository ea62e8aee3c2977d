#pragma once

#include <exception>
#include <string>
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

// The reason of a database failure for a log line: one line, and without the statement's values that SOCI
// adds to its messages.
std::string failureReason(const std::exception& error);

// Has the PostgreSQL connection set `ended` when its server says that it ends the session, in a message
// that comes while no call runs, and log the other such messages at debug level (libpq would print them).
void watchForSessionEnd(soci::session& connection, bool& ended);

// Whether a PostgreSQL connection that sits unused was closed by its server meanwhile (a restart, an
// administrator ending it): reads what the server sent without waiting. `ended` is the flag of
// `watchForSessionEnd`.
bool postgresqlConnectionDropped(soci::session& connection, const bool& ended);

}  // namespace kestrun::store
