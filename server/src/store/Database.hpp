#pragma once

#include <soci/soci.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/PreparedStatements.hpp"

namespace kestrun::store {

enum class Engine { Sqlite, Postgresql };

// A pool of database sessions. Reads run concurrently; with SQLite, writes take the one writer lock
// (WAL mode lets readers go on meanwhile). Callers must not run this on network threads.
class Database {
  public:
    // "sqlite:<file>" or a "postgresql://…" URL.
    Database(const std::string& url, std::size_t poolSize);
    ~Database();

    Engine engine() const { return engine_; }

    template <class Work>
    auto read(Work&& work) {
        Lease lease(*this);
        return work(lease.session());
    }

    // Runs the work inside a transaction that commits when it returns and rolls back when it throws.
    template <class Work>
    auto write(Work&& work) {
        std::unique_lock<std::mutex> writer;
        if (engine_ == Engine::Sqlite) writer = std::unique_lock(writerMutex_);
        Lease lease(*this);
        soci::session& session = lease.session();
        soci::transaction transaction(session);
        if constexpr (std::is_void_v<decltype(work(session))>) {
            work(session);
            transaction.commit();
        } else {
            auto result = work(session);
            transaction.commit();
            return result;
        }
    }

  private:
    // One connection of the pool, held by this thread with its compiled statements until destroyed.
    class Lease {
      public:
        explicit Lease(Database& database)
            : database_(database),
              position_(database.pool_->lease()),
              statements_(*database.statements_[position_]) {}
        ~Lease() { database_.pool_->give_back(position_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        soci::session& session() { return database_.pool_->at(position_); }

      private:
        Database& database_;
        std::size_t position_;
        PreparedStatements::Lease statements_;
    };

    Engine engine_;
    std::size_t poolSize_;
    std::unique_ptr<soci::connection_pool> pool_;
    std::vector<std::unique_ptr<PreparedStatements>> statements_;  // by pool position; go before the pool
    std::mutex writerMutex_;
};

// "postgresql://user:password@host:port/db?sslmode=require" in libpq's key=value form.
std::string libpqConnectionString(const std::string& url);

// True when the error is a violation of a unique constraint (on either engine).
bool isUniqueViolation(const soci::soci_error& error);

}  // namespace kestrun::store
