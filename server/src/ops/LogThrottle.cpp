/*
 * Lets one occurrence through per interval and counts the others under the mutex.
 */
#include "ops/LogThrottle.hpp"

#include <utility>

namespace kestrun::ops {

LogThrottle::LogThrottle(std::chrono::milliseconds interval) : interval_(interval) {}

std::optional<std::uint64_t> LogThrottle::occurred(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (lastLine_ && now - *lastLine_ < interval_) {
        ++heldBack_;
        return std::nullopt;
    }
    lastLine_ = now;
    // With five held back this answers 6, and the count restarts at zero.
    return 1 + std::exchange(heldBack_, 0);
}

}  // namespace kestrun::ops
