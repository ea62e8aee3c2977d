#include "store/Database.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <spdlog/spdlog.h>

#include <boost/url/parse.hpp>
#include <stdexcept>

#include "store/DatabaseFailure.hpp"

namespace kestrun::store {
namespace {

constexpr const char* kSqlitePrefix = "sqlite:";

std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char ch : value) {
        if (ch == '\\' || ch == '\'') out += '\\';
        out += ch;
    }
    return out + "'";
}

}  // namespace

std::string libpqConnectionString(const std::string& url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) throw std::invalid_argument("The database URL is not a valid URL");
    std::string text;
    auto add = [&text](const std::string& key, const std::string& value) {
        if (!value.empty()) text += (text.empty() ? "" : " ") + key + "=" + quoted(value);
    };
    add("host", parsed->encoded_host().decode());
    add("port", std::string(parsed->port()));
    std::string path = parsed->path();
    add("dbname", path.empty() ? "" : path.substr(1));
    add("user", parsed->user());
    add("password", parsed->password());
    for (auto param : parsed->params()) add(param.key, param.value);
    return text;
}

Database::Database(const std::string& url, std::size_t poolSize)
    : url_(url), poolSize_(poolSize), pool_(std::make_unique<soci::connection_pool>(poolSize)) {
    // SQLite counts its allocations under one process-wide lock unless told not to, before its first use;
    // every query of every thread would wait for it.
    static std::once_flag withoutAllocationCounts;
    std::call_once(withoutAllocationCounts, [] { sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    if (url.rfind(kSqlitePrefix, 0) == 0) {
        engine_ = Engine::Sqlite;
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        engine_ = Engine::Postgresql;
    } else {
        throw std::invalid_argument(
            "Unsupported database URL (use a postgresql:// URL or leave it empty for SQLite)");
    }
    connections_.resize(poolSize_);
    for (std::size_t i = 0; i < poolSize_; ++i) {
        open(i);
        connections_[i].statements = std::make_unique<PreparedStatements>(pool_->at(i));
        connections_[i].open = true;
    }
}

Database::~Database() = default;

void Database::open(std::size_t position) {
    soci::session& session = pool_->at(position);
    if (engine_ == Engine::Sqlite) {
        std::string file = url_.substr(std::string(kSqlitePrefix).size());
        session.open(soci::sqlite3, "db=\"" + file + "\" timeout=10");
        // Extended result codes tell a unique violation from other broken constraints.
        auto* backend = static_cast<soci::sqlite3_session_backend*>(session.get_backend());
        sqlite_api::sqlite3_extended_result_codes(backend->conn_, 1);
        // A commit is in the write-ahead log when it returns, so a killed process loses nothing it
        // committed; NORMAL only leaves out the syncs that keep the last commits through a power cut.
        session << "PRAGMA journal_mode=WAL";
        session << "PRAGMA synchronous=NORMAL";
        session << "PRAGMA foreign_keys=ON";
    } else {
        session.open(soci::postgresql, libpqConnectionString(url_));
        watchForSessionEnd(session, connections_[position].ended);
        session << "SET client_min_messages TO WARNING";
    }
}

void Database::ready(std::size_t position) {
    // SQLite opens a file: there is nothing to reconnect, and opening a vanished file would make a new one.
    if (engine_ != Engine::Postgresql) return;
    Connection& connection = connections_[position];
    if (connection.open && connection.generation == generation_.load()) {
        if (!postgresqlConnectionDropped(pool_->at(position), connection.ended)) return;
        connectionLost(position, "the database server closed the connection");
    }
    reconnect(position);
}

void Database::reconnect(std::size_t position) {
    {
        std::lock_guard lock(stateMutex_);
        auto now = ReconnectBackoff::Clock::now();
        if (!backoff_.mayConnect(now))
            throw DatabaseUnavailable("the database is away", backoff_.secondsToNextAttempt(now));
    }
    Connection& connection = connections_[position];
    soci::session& session = pool_->at(position);
    connection.statements.reset();  // bound to the connection that goes now
    connection.open = false;
    std::uint64_t generation = generation_.load();
    try {
        session.close();
        open(position);
    } catch (const std::exception& error) {
        std::string reason = failureReason(error);
        std::lock_guard lock(stateMutex_);
        auto now = ReconnectBackoff::Clock::now();
        if (backoff_.attemptFailed(now)) announce(false, reason);
        throw DatabaseUnavailable(reason, backoff_.secondsToNextAttempt(now));
    }
    connection.statements = std::make_unique<PreparedStatements>(session);
    connection.generation = generation;
    connection.open = true;
    std::lock_guard lock(stateMutex_);
    if (backoff_.found()) announce(true, "");
}

void Database::connectionLost(std::size_t position, const std::string& reason) {
    connections_[position].open = false;
    ++generation_;
    std::lock_guard lock(stateMutex_);
    if (backoff_.lost(ReconnectBackoff::Clock::now())) announce(false, reason);
}

void Database::announce(bool available, const std::string& reason) {
    away_ = !available;
    if (available) {
        spdlog::warn("the database answers again");
    } else {
        spdlog::warn("the database is unavailable: {}", reason);
    }
    if (observer_) observer_(available);
}

Database::Lease::Lease(Database& database) : database_(database), position_(database.pool_->lease()) {
    try {
        database_.ready(position_);
    } catch (...) {
        database_.pool_->give_back(position_);
        throw;
    }
    statements_.emplace(*database_.connections_[position_].statements);
}

Database::Lease::~Lease() {
    statements_.reset();
    database_.pool_->give_back(position_);
}

void Database::Lease::served(bool wrote) {
    // SQLite serves reads from a file it can no longer write: only a commit shows that it is back.
    if (!database_.away_.load(std::memory_order_relaxed)) return;
    if (database_.engine_ == Engine::Sqlite && !wrote) return;
    std::lock_guard lock(database_.stateMutex_);
    if (database_.backoff_.found()) database_.announce(true, "");
}

void Database::Lease::requireFileInPlace() {
    auto* backend = static_cast<soci::sqlite3_session_backend*>(session().get_backend());
    int moved = 0;
    if (sqlite_api::sqlite3_file_control(backend->conn_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) !=
            SQLITE_OK ||
        moved == 0)
        return;
    std::lock_guard lock(database_.stateMutex_);
    auto now = ReconnectBackoff::Clock::now();
    const std::string reason = "the database file was deleted or moved away";
    if (database_.backoff_.lost(now)) database_.announce(false, reason);
    throw DatabaseUnavailable(reason, database_.backoff_.secondsToNextAttempt(now));
}

void Database::Lease::failed(const soci::soci_error& error) {
    std::string reason = failureReason(error);
    switch (failureOf(error, session())) {
        case DatabaseFailure::Statement:
            return;
        case DatabaseFailure::Unavailable: {
            std::lock_guard lock(database_.stateMutex_);
            auto now = ReconnectBackoff::Clock::now();
            if (database_.backoff_.lost(now)) database_.announce(false, reason);
            throw DatabaseUnavailable(reason, database_.backoff_.secondsToNextAttempt(now));
        }
        case DatabaseFailure::ConnectionLost:
            database_.connectionLost(position_, reason);
            throw DatabaseUnavailable(reason, 1);
    }
}

bool isUniqueViolation(const soci::soci_error& error) {
    if (const auto* postgresql = dynamic_cast<const soci::postgresql_soci_error*>(&error))
        return postgresql->sqlstate() == "23505";  // unique_violation
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
        return sqlite->result() == SQLITE_CONSTRAINT_UNIQUE ||
               sqlite->result() == SQLITE_CONSTRAINT_PRIMARYKEY;
    }
    return false;
}

}  // namespace kestrun::store
