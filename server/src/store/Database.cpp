#include "store/Database.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <stdexcept>

namespace kestrun::store {

Database::Database(const std::string& url, std::size_t poolSize)
    : poolSize_(poolSize), pool_(std::make_unique<soci::connection_pool>(poolSize)) {
    const std::string sqlitePrefix = "sqlite:";
    if (url.rfind(sqlitePrefix, 0) == 0) {
        engine_ = Engine::Sqlite;
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        engine_ = Engine::Postgresql;
    } else {
        throw std::invalid_argument("Unsupported database URL (use a postgresql:// URL or leave it empty for SQLite)");
    }
    for (std::size_t i = 0; i < poolSize_; ++i) {
        soci::session& session = pool_->at(i);
        if (engine_ == Engine::Sqlite) {
            std::string file = url.substr(sqlitePrefix.size());
            session.open(soci::sqlite3, "db=\"" + file + "\" timeout=10");
            session << "PRAGMA journal_mode=WAL";
            session << "PRAGMA synchronous=NORMAL";
            session << "PRAGMA foreign_keys=ON";
        } else {
            session.open(soci::postgresql, url);
            session << "SET client_min_messages TO WARNING";
        }
    }
}

Database::~Database() = default;

bool isUniqueViolation(const soci::soci_error& error) {
    std::string text = error.what();
    return text.find("UNIQUE constraint failed") != std::string::npos ||
           text.find("duplicate key value") != std::string::npos;
}

}  // namespace kestrun::store
