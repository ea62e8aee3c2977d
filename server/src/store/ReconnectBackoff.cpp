/*
 * Keeps an away flag, a wait and a due time, all driven by the clock values callers pass in. A
 * lost connection or a failed attempt starts an outage, mayConnect hands out attempts during it,
 * and found ends it and resets the wait.
 */
#include "store/ReconnectBackoff.hpp"

#include <algorithm>

namespace kestrun::store {

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(first), longest_(std::max(first, longest)), wait_(first) {}

bool ReconnectBackoff::mayConnect(Clock::time_point now) {
    if (!away_) return true;
    if (now < nextAttempt_) return false;
    // Moved on before the attempt's outcome is known, so other callers are refused for one wait
    // meanwhile.
    nextAttempt_ = now + wait_;
    return true;
}

bool ReconnectBackoff::lost(Clock::time_point now) {
    if (away_) return false;
    // A single dropped connection is common (an administrator, an idle timeout): the first attempt to
    // replace it is due at once.
    away_ = true;
    wait_ = first_;
    nextAttempt_ = now;
    return true;
}

bool ReconnectBackoff::attemptFailed(Clock::time_point now) {
    bool first = !away_;
    if (first) {
        away_ = true;
        wait_ = first_;
    } else {
        // With the default 100 and 2000 ms, failures after a lost connection wait 200, 400, 800,
        // 1600, then 2000 ms.
        wait_ = std::min(wait_ * 2, longest_);
    }
    nextAttempt_ = now + wait_;
    return first;
}

bool ReconnectBackoff::found() {
    if (!away_) return false;
    away_ = false;
    wait_ = first_;
    return true;
}

int ReconnectBackoff::secondsToNextAttempt(Clock::time_point now) const {
    auto left = std::chrono::ceil<std::chrono::seconds>(nextAttempt_ - now).count();
    return static_cast<int>(std::max<decltype(left)>(left, 1));
}

}  // namespace kestrun::store
