#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "store/Database.hpp"
#include "store/ReconnectBackoff.hpp"

namespace soci {
class session;
}

namespace kestrun::store {

// Decides which node runs the periodic sweeps (ended polls, events, status lines, unreferenced uploads),
// so that one change is announced once. With SQLite there is one node and it always leads. With PostgreSQL
// the node that holds a session-level advisory lock, on a connection of its own, leads until that connection
// ends; when its node dies the server frees the lock and the next node to ask takes it over. When the
// connection is lost, so is the lock: the node stops leading at once and asks again on a new connection,
// opened no more often than its back-off allows.
class SweepLeadership {
  public:
    SweepLeadership(std::string url, Engine engine);
    ~SweepLeadership();

    // Whether this node leads now; takes the lead when it is free. Thread-safe.
    bool lead();

  private:
    std::string url_;
    Engine engine_;
    std::mutex mutex_;
    std::unique_ptr<soci::session> session_;
    bool held_ = false;
    ReconnectBackoff backoff_;
};

}  // namespace kestrun::store
