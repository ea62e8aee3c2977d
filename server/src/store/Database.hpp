#pragma once

#include <soci/soci.h>

#include <memory>
#include <mutex>
#include <string>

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
        soci::session session(*pool_);
        return work(session);
    }

    // Runs the work inside a transaction that commits when it returns and rolls back when it throws.
    template <class Work>
    auto write(Work&& work) {
        std::unique_lock<std::mutex> writer;
        if (engine_ == Engine::Sqlite) writer = std::unique_lock(writerMutex_);
        soci::session session(*pool_);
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
    Engine engine_;
    std::size_t poolSize_;
    std::unique_ptr<soci::connection_pool> pool_;
    std::mutex writerMutex_;
};

// "postgresql://user:password@host:port/db?sslmode=require" in libpq's key=value form.
std::string libpqConnectionString(const std::string& url);

// True when the error is a violation of a unique constraint (on either engine).
bool isUniqueViolation(const soci::soci_error& error);

}  // namespace kestrun::store
