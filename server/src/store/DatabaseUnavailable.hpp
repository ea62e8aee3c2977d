#pragma once

#include <stdexcept>
#include <string>

namespace kestrun::store {

// The database cannot be reached or cannot take the change right now (a lost connection, a server that is
// restarting, a file that cannot be written). Nothing of the call was kept; the same call may work a few
// seconds later. `retryAfterSeconds` is when the next connection attempt is due.
class DatabaseUnavailable : public std::runtime_error {
  public:
    DatabaseUnavailable(const std::string& reason, int retryAfterSeconds)
        : std::runtime_error(reason), retryAfterSeconds_(retryAfterSeconds) {}

    int retryAfterSeconds() const { return retryAfterSeconds_; }

  private:
    int retryAfterSeconds_;
};

}  // namespace kestrun::store
