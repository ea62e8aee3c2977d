#pragma once

#include <soci/postgresql/soci-postgresql.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.hpp"
#include "store/Database.hpp"

// The engines a store test runs on: SQLite always, PostgreSQL when KESTRUN_TEST_POSTGRES holds the URL
// of a server the test may create databases on.
inline std::vector<std::string> testEngines() {
    std::vector<std::string> engines = {"sqlite"};
    if (std::getenv("KESTRUN_TEST_POSTGRES") != nullptr) engines.push_back("postgresql");
    return engines;
}

// Accounts whose id is also their name, for store tests that only need someone to refer to.
inline void insertUsers(soci::session& sql, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        std::string email = id + "@example.org";
        sql << "INSERT INTO users (id, username, username_key, email, password_hash, created_at) "
               "VALUES (:id, :name, :key, :email, 'x', '2026-01-01T00:00:00.000Z')",
            soci::use(id), soci::use(id), soci::use(id), soci::use(email);
    }
}

// An empty database of one engine, gone after the test: a file in a temporary folder, or a database of
// its own on the PostgreSQL server.
class TestDatabase {
  public:
    explicit TestDatabase(const std::string& engine) {
        if (engine == "sqlite") {
            url_ = "sqlite:" + (folder_.path() / "test.db").string();
        } else {
            adminUrl_ = std::getenv("KESTRUN_TEST_POSTGRES");
            name_ = "kestrun_unit_" + std::to_string(std::random_device{}());
            admin() << "CREATE DATABASE " + name_;
            url_ = adminUrl_.substr(0, adminUrl_.rfind('/') + 1) + name_;
        }
    }
    ~TestDatabase() {
        database_.reset();
        if (!name_.empty()) admin() << "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
    }

    kestrun::store::Database& database() {
        if (!database_) database_ = std::make_unique<kestrun::store::Database>(url_, 4);
        return *database_;
    }
    void reopen() { database_.reset(); }

    // The database's URL, for a test that opens its own pool or connections on it.
    const std::string& url() const { return url_; }

    // A connection to the PostgreSQL server's maintenance database, outside the database under test.
    soci::session& admin() {
        if (!adminSession_) {
            adminSession_ = std::make_unique<soci::session>(soci::postgresql,
                                                            kestrun::store::libpqConnectionString(adminUrl_));
        }
        return *adminSession_;
    }

  private:
    TempFolder folder_;
    std::string url_, adminUrl_, name_;
    std::unique_ptr<soci::session> adminSession_;
    std::unique_ptr<kestrun::store::Database> database_;
};
