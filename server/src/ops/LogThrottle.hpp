#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kestrun::ops {

// Keeps a log line that clients can cause over and over to one line per interval: the first occurrence is
// written at once, the ones after it within the interval are only counted, and the next line names how many
// occurred since the last. A flood then costs a few lines instead of filling the disk. Thread-safe.
class LogThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LogThrottle(std::chrono::milliseconds interval = std::chrono::seconds(10));

    // Counts one occurrence. When a line is due, answers the occurrences it stands for (this one and those
    // held back since the last line); nothing while the interval lasts.
    std::optional<std::uint64_t> occurred(Clock::time_point now = Clock::now());

  private:
    std::mutex mutex_;
    std::chrono::milliseconds interval_;
    std::optional<Clock::time_point> lastLine_;
    std::uint64_t heldBack_ = 0;
};

}  // namespace kestrun::ops
