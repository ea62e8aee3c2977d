#include "store/DatabaseFailure.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <spdlog/spdlog.h>

#include <cstring>

namespace kestrun::store {
namespace {

PGconn* postgresqlConnectionOf(soci::session& connection) {
    // The backend's type information is not exported: the name tells it.
    if (connection.get_backend() == nullptr || connection.get_backend_name() != "postgresql") return nullptr;
    return static_cast<soci::postgresql_session_backend*>(connection.get_backend())->conn_;
}

void receiveNotice(void* ended, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity != nullptr && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        *static_cast<bool*>(ended) = true;
    spdlog::debug("database notice: {}", PQresultErrorMessage(notice));
}

}  // namespace

std::string failureReason(const std::exception& error) {
    const auto* failure = dynamic_cast<const soci::soci_error*>(&error);
    std::string text = failure != nullptr ? failure->get_error_message() : error.what();
    // libpq's messages run over several lines.
    std::string line;
    for (char ch : text) {
        bool space = ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ';
        if (!space) {
            line += ch;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

DatabaseFailure postgresqlFailure(std::string_view sqlstate, bool connectionBroken) {
    if (connectionBroken) return DatabaseFailure::ConnectionLost;
    // Class 08 is the connection's own failure; 57P01-57P03 are a server that shuts down or starts up,
    // which ends the session even when libpq has not noticed yet.
    if (sqlstate.substr(0, 2) == "08") return DatabaseFailure::ConnectionLost;
    if (sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03")
        return DatabaseFailure::ConnectionLost;
    return DatabaseFailure::Statement;
}

DatabaseFailure sqliteFailure(int extendedResultCode) {
    switch (extendedResultCode & 0xff) {
        case SQLITE_BUSY:      // still locked after the busy timeout
        case SQLITE_READONLY:  // also a file moved or deleted under the open connection
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            return DatabaseFailure::Unavailable;
        default:
            return DatabaseFailure::Statement;
    }
}

DatabaseFailure failureOf(const soci::soci_error& error, soci::session& connection) {
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error))
        return sqliteFailure(sqlite->result());
    PGconn* postgresql = postgresqlConnectionOf(connection);
    if (postgresql == nullptr) return DatabaseFailure::Statement;
    const auto* withState = dynamic_cast<const soci::postgresql_soci_error*>(&error);
    return postgresqlFailure(withState ? withState->sqlstate() : "     ",
                             PQstatus(postgresql) == CONNECTION_BAD);
}

void watchForSessionEnd(soci::session& connection, bool& ended) {
    ended = false;
    if (PGconn* postgresql = postgresqlConnectionOf(connection))
        PQsetNoticeReceiver(postgresql, receiveNotice, &ended);
}

bool postgresqlConnectionDropped(soci::session& connection, const bool& ended) {
    PGconn* postgresql = postgresqlConnectionOf(connection);
    if (postgresql == nullptr) return true;
    // libpq keeps its socket non-blocking, so reading takes only what has arrived. A server that ends the
    // connection sends its reason first; the end of the stream shows on the read after that one.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(postgresql) == 0) return true;
        PQisBusy(postgresql);  // takes in the messages read, such as that reason
        if (ended) return true;
    }
    return PQstatus(postgresql) == CONNECTION_BAD;
}

}  // namespace kestrun::store
