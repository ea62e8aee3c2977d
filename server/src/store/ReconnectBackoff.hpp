#pragma once

#include <chrono>

namespace kestrun::store {

// Whether the database is reachable, as the calls on it have found, and when the next connection attempt
// is due while it is not: the wait doubles after each failed attempt up to `longest`, so a database that
// is down sees at most one attempt per wait of a node, and one that is back is found within `longest`.
// Not thread-safe: its owner holds a lock around it.
class ReconnectBackoff {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ReconnectBackoff(std::chrono::milliseconds first = std::chrono::milliseconds(100),
                              std::chrono::milliseconds longest = std::chrono::milliseconds(2000));

    // Whether a connection may be opened now. While the database is away, answers true once per wait and
    // counts that attempt as made.
    bool mayConnect(Clock::time_point now);

    // A connection in use was lost. True when this is the first sign that the database is away.
    bool lost(Clock::time_point now);

    // A connection could not be opened: the wait before the next attempt doubles. True when this is the
    // first sign that the database is away.
    bool attemptFailed(Clock::time_point now);

    // A connection works again. True when the database was away until now.
    bool found();

    bool away() const { return away_; }

    // Whole seconds, at least one, until the next attempt is due.
    int secondsToNextAttempt(Clock::time_point now) const;

  private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds wait_;
    Clock::time_point nextAttempt_{};
    bool away_ = false;
};

}  // namespace kestrun::store
