/*
 * Counts events per key in a sliding window held in memory: time stamps queue up oldest first, and
 * those that have aged out are dropped whenever the key is counted. Marking always adds a time
 * stamp, admitting adds one only while there is room, and plain counting creates no entry. One
 * mutex guards both maps, whose keys come and go together.
 */
#include "domain/LocalSharedLimit.hpp"

namespace kestrun::domain {

// An event exactly one window old no longer counts. With a 10 s window and events at 0, 4 and 9 s,
// a count at 10 s drops the first, leaves 2 and gives 4 s until the next one falls out.
SharedLimit::Count LocalSharedLimit::counted(Events& events, std::chrono::steady_clock::time_point now,
                                             std::chrono::milliseconds window) const {
    while (!events.empty() && now - events.front() >= window) events.pop_front();
    Count count;
    count.events = static_cast<int>(events.size());
    if (!events.empty())
        count.until_fewer =
            std::chrono::duration_cast<std::chrono::milliseconds>(events.front() + window - now);
    return count;
}

SharedLimit::Count LocalSharedLimit::mark(const std::string& key, std::chrono::milliseconds window) {
    auto now = now_();
    std::lock_guard lock(mutex_);
    forgetIdleKeys(now);
    Events& events = events_[key];
    windows_[key] = window;
    events.push_back(now);
    return counted(events, now, window);
}

SharedLimit::Admission LocalSharedLimit::admit(const std::string& key, std::chrono::milliseconds window,
                                               int most) {
    auto now = now_();
    std::lock_guard lock(mutex_);
    forgetIdleKeys(now);
    Events& events = events_[key];
    windows_[key] = window;
    Admission admission;
    admission.count = counted(events, now, window);
    // A refused attempt leaves no time stamp, so retrying does not lengthen the wait. With `most`
    // 3, two events in the window admit a third; the fourth attempt is refused.
    if (admission.count.events >= most) return admission;
    events.push_back(now);
    admission.admitted = true;
    admission.count = counted(events, now, window);
    return admission;
}

SharedLimit::Count LocalSharedLimit::count(const std::string& key, std::chrono::milliseconds window) {
    auto now = now_();
    std::lock_guard lock(mutex_);
    auto events = events_.find(key);
    if (events == events_.end()) return {};
    return counted(events->second, now, window);
}

std::size_t LocalSharedLimit::trackedKeys() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void LocalSharedLimit::forgetIdleKeys(std::chrono::steady_clock::time_point now) {
    if (now - lastSweep_ < std::chrono::minutes(1)) return;
    lastSweep_ = now;
    for (auto events = events_.begin(); events != events_.end();) {
        const auto window = windows_.at(events->first);
        // The newest event decides: once it has left the window, all older ones have too.
        if (!events->second.empty() && now - events->second.back() < window) {
            ++events;
            continue;
        }
        // This erase comes first because the next one destroys the key that `events->first` refers
        // to.
        windows_.erase(events->first);
        events = events_.erase(events);
    }
}

}  // namespace kestrun::domain
