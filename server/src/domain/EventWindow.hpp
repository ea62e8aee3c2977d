#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kestrun::domain {

// Counts events per key within a sliding window, such as a member's messages for the spam limit: at most
// `limit` events within any `windowMillis`. Thread-safe; keys that fell quiet are forgotten.
class EventWindow {
  public:
    // Counts an event for `key` unless `limit` of its events already lie within the window before
    // `nowMillis` (any monotonic clock). Answers zero when counted, otherwise the milliseconds until the
    // next event would be counted.
    std::int64_t admit(const std::string& key, int limit, std::int64_t windowMillis, std::int64_t nowMillis);
    std::size_t trackedKeys() const;

  private:
    struct Events {
        std::deque<std::int64_t> times;
        std::int64_t windowMillis = 0;
    };
    void forgetQuietKeys(std::int64_t nowMillis);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Events> events_;
    std::int64_t lastSweepMillis_ = 0;
};

}  // namespace kestrun::domain
