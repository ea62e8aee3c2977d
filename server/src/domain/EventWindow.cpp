/*
 * Keeps the times of counted events per key, oldest first, and admits a new one while fewer than
 * the limit remain in the window. Refused attempts are not recorded, so retrying does not lengthen
 * the wait.
 */
#include "domain/EventWindow.hpp"

namespace kestrun::domain {

// The caller must hold the mutex. Each key is judged by the window it was last asked with.
void EventWindow::forgetQuietKeys(std::int64_t nowMillis) {
    std::erase_if(events_, [&](const auto& entry) {
        const Events& events = entry.second;
        return events.times.empty() || nowMillis - events.times.back() >= events.windowMillis;
    });
}

std::int64_t EventWindow::admit(const std::string& key, int limit, std::int64_t windowMillis,
                                std::int64_t nowMillis) {
    std::lock_guard lock(mutex_);
    // Sweeps at most once a minute, and before the key is looked up: the sweep may erase this very
    // entry and leave a reference to it dangling.
    if (nowMillis - lastSweepMillis_ >= 60'000) {
        lastSweepMillis_ = nowMillis;
        forgetQuietKeys(nowMillis);
    }
    Events& events = events_[key];
    events.windowMillis = windowMillis;
    while (!events.times.empty() && nowMillis - events.times.front() >= windowMillis)
        events.times.pop_front();
    if (limit <= 0) return windowMillis;
    // With limit 3, a window of 10000 and times 1000, 2000 and 3000, a call at 4000 answers 1000 +
    // 10000 - 4000 = 7000. Counting from the back also holds after the limit was lowered and more
    // times than `limit` are kept.
    if (events.times.size() >= static_cast<std::size_t>(limit)) {
        // The oldest of the last `limit` events leaves the window first.
        return events.times[events.times.size() - static_cast<std::size_t>(limit)] + windowMillis - nowMillis;
    }
    events.times.push_back(nowMillis);
    return 0;
}

std::size_t EventWindow::trackedKeys() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

}  // namespace kestrun::domain
