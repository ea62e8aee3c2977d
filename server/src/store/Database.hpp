#pragma once

#include <soci/soci.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/DatabaseUnavailable.hpp"
#include "store/PreparedStatements.hpp"
#include "store/ReconnectBackoff.hpp"

namespace kestrun::store {

enum class Engine { Sqlite, Postgresql };

// A pool of database sessions. Reads run concurrently; with SQLite, writes take the one writer lock
// (WAL mode lets readers go on meanwhile). Callers must not run this on network threads.
//
// A PostgreSQL connection that was lost is opened anew, with its statements compiled again, when it is
// next leased; while the database is away, calls fail with `DatabaseUnavailable` at once instead of
// waiting for it, and a new connection is tried after a wait that grows up to two seconds.
class Database {
  public:
    // "sqlite:<file>" or a "postgresql://…" URL.
    Database(const std::string& url, std::size_t poolSize);
    ~Database();

    Engine engine() const { return engine_; }

    // Told false when calls find the database away and true when it serves again, once each time. Set it
    // before the database is used by more than one thread.
    void onAvailabilityChange(std::function<void(bool available)> observer) {
        observer_ = std::move(observer);
    }

    template <class Work>
    auto read(Work&& work) {
        Lease lease(*this);
        try {
            if constexpr (std::is_void_v<decltype(work(lease.session()))>) {
                work(lease.session());
                lease.served(false);
            } else {
                auto result = work(lease.session());
                lease.served(false);
                return result;
            }
        } catch (const soci::soci_error& error) {
            lease.failed(error);
            throw;
        }
    }

    // Runs the work inside a transaction that commits when it returns and rolls back when it throws.
    template <class Work>
    auto write(Work&& work) {
        std::unique_lock<std::mutex> writer;
        if (engine_ == Engine::Sqlite) writer = std::unique_lock(writerMutex_);
        Lease lease(*this);
        soci::session& session = lease.session();
        if (engine_ == Engine::Sqlite) lease.requireFileInPlace();
        try {
            soci::transaction transaction(session);
            if constexpr (std::is_void_v<decltype(work(session))>) {
                work(session);
                transaction.commit();
                lease.served(true);
            } else {
                auto result = work(session);
                transaction.commit();
                lease.served(true);
                return result;
            }
        } catch (const soci::soci_error& error) {
            lease.failed(error);
            throw;
        }
    }

  private:
    // One connection of the pool, held by this thread with its compiled statements until destroyed.
    class Lease {
      public:
        // Opens the connection anew first when it was lost; throws `DatabaseUnavailable` when that fails
        // or is not due yet.
        explicit Lease(Database& database);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        soci::session& session() { return database_.pool_->at(position_); }

        // Throws `DatabaseUnavailable` when the SQLite file was deleted or moved away since it was opened:
        // in WAL mode SQLite would go on writing to the unlinked file, and every change would be lost.
        void requireFileInPlace();
        // The work succeeded; `wrote` when it committed a change.
        void served(bool wrote);
        // The work failed: throws `DatabaseUnavailable` when the database itself failed, returns when the
        // statement did (the caller throws on).
        void failed(const soci::soci_error& error);

      private:
        Database& database_;
        std::size_t position_;
        std::optional<PreparedStatements::Lease> statements_;
    };

    // A pool position's connection state; only the thread that leased the position touches it.
    struct Connection {
        std::unique_ptr<PreparedStatements> statements;
        std::uint64_t generation = 0;
        bool open = false;
        bool ended = false;  // its server said that it ends the session
    };

    void open(std::size_t position);
    void ready(std::size_t position);
    void reconnect(std::size_t position);
    // The connection at `position` is gone; the others were opened before it went and are replaced too.
    void connectionLost(std::size_t position, const std::string& reason);
    // Logs and tells the observer; the caller holds stateMutex_.
    void announce(bool available, const std::string& reason);

    std::string url_;  // holds the password: never logged
    Engine engine_;
    std::size_t poolSize_;
    std::unique_ptr<soci::connection_pool> pool_;
    std::vector<Connection> connections_;  // by pool position; go before the pool
    std::mutex writerMutex_;
    std::mutex stateMutex_;
    ReconnectBackoff backoff_;  // guarded by stateMutex_
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> away_{false};
    std::function<void(bool)> observer_;
};

// "postgresql://user:password@host:port/db?sslmode=require" in libpq's key=value form.
std::string libpqConnectionString(const std::string& url);

// True when the error is a violation of a unique constraint (on either engine).
bool isUniqueViolation(const soci::soci_error& error);

}  // namespace kestrun::store
