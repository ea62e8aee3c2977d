#include "store/Database.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <boost/url/parse.hpp>
#include <stdexcept>

namespace kestrun::store {
namespace {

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
    : poolSize_(poolSize), pool_(std::make_unique<soci::connection_pool>(poolSize)) {
    // SQLite counts its allocations under one process-wide lock unless told not to, before its first use;
    // every query of every thread would wait for it.
    static std::once_flag withoutAllocationCounts;
    std::call_once(withoutAllocationCounts, [] { sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    const std::string sqlitePrefix = "sqlite:";
    if (url.rfind(sqlitePrefix, 0) == 0) {
        engine_ = Engine::Sqlite;
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        engine_ = Engine::Postgresql;
    } else {
        throw std::invalid_argument(
            "Unsupported database URL (use a postgresql:// URL or leave it empty for SQLite)");
    }
    for (std::size_t i = 0; i < poolSize_; ++i) {
        soci::session& session = pool_->at(i);
        if (engine_ == Engine::Sqlite) {
            std::string file = url.substr(sqlitePrefix.size());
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
            session.open(soci::postgresql, libpqConnectionString(url));
            session << "SET client_min_messages TO WARNING";
        }
        statements_.push_back(std::make_unique<PreparedStatements>(session));
    }
}

Database::~Database() = default;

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
