/*
 * Takes and keeps a PostgreSQL advisory lock that marks one node as leader. Callers ask lead()
 * again and again; each call connects if needed, then either checks the connection that holds the
 * lock or tries to take it.
 */
#include "store/SweepLeadership.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include "store/DatabaseFailure.hpp"

namespace kestrun::store {
namespace {

// Any number all nodes agree on and nothing else in the database uses.
constexpr long long kSweepLock = 0x6b657374;

}  // namespace

SweepLeadership::SweepLeadership(std::string url, Engine engine) : url_(std::move(url)), engine_(engine) {}

// Defined here, where soci::session is a complete type, as unique_ptr needs.
SweepLeadership::~SweepLeadership() = default;

bool SweepLeadership::lead() {
    if (engine_ == Engine::Sqlite) return true;
    std::lock_guard lock(mutex_);
    auto now = ReconnectBackoff::Clock::now();
    try {
        if (!session_) {
            if (!backoff_.mayConnect(now)) return false;
            session_ = std::make_unique<soci::session>(soci::postgresql, libpqConnectionString(url_));
            // The lock belongs to a connection, so a new one starts without it.
            held_ = false;
            backoff_.found();
        }
        if (held_) {
            int one = 0;
            *session_ << "SELECT 1", soci::into(one);  // the lock lasts as long as this connection
            return true;
        }
        // The try variant returns at once instead of waiting for the leader.
        int taken = 0;
        *session_ << "SELECT CASE WHEN pg_try_advisory_lock(:lock) THEN 1 ELSE 0 END", soci::use(kSweepLock),
            soci::into(taken);
        held_ = taken == 1;
        if (held_) spdlog::info("this node runs the periodic sweeps");
        return held_;
    } catch (const std::exception& error) {
        std::string reason = failureReason(error);
        // A session that exists was lost; none means connecting failed. This must be asked before
        // the reset below.
        bool first = session_ ? backoff_.lost(now) : backoff_.attemptFailed(now);
        if (held_) {
            spdlog::warn("this node stops running the periodic sweeps: {}", reason);
        } else if (first) {
            spdlog::warn("cannot tell whether this node runs the periodic sweeps: {}", reason);
        }
        session_.reset();
        held_ = false;
        return false;
    }
}

}  // namespace kestrun::store
