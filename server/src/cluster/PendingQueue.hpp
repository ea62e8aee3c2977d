#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace kestrun::cluster {

// How much a node holds for Redis while it cannot reach it: past any of these the oldest goes.
struct PendingLimits {
    std::size_t messages = 20000;
    std::size_t bytes = 16 * 1024 * 1024;
    std::chrono::milliseconds age{30000};
};

// The commands waiting for Redis, oldest first. A batch that could not be sent goes back in front, so
// that what one node publishes arrives in the order it was published, only late; what waited too long or
// does not fit is dropped and counted by the caller.
class PendingQueue {
  public:
    using Clock = std::chrono::steady_clock;
    using Command = std::vector<std::string>;
    struct Entry {
        Command command;
        Clock::time_point queued;
        std::size_t bytes = 0;
    };

    explicit PendingQueue(PendingLimits limits = {}) : limits_(limits) {}

    // Adds at the back; answers how many of the oldest had to go to make room.
    std::size_t push(Command command, Clock::time_point now);
    // Puts a batch that was taken and not sent back in front, in its order; answers how many went.
    std::size_t putBack(std::vector<Entry> batch);
    // Takes everything, oldest first.
    std::vector<Entry> takeAll();
    // Drops what has waited longer than the age limit; answers how many.
    std::size_t dropExpired(Clock::time_point now);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }

  private:
    std::size_t trim();

    PendingLimits limits_;
    std::deque<Entry> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace kestrun::cluster
