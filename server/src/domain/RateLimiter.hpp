#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kestrun::domain {

// A token bucket per key: `perMinute` requests in a burst, refilled evenly over a minute.
// Thread-safe. Keys that have refilled completely are forgotten so memory stays bounded by active keys.
class RateLimiter {
  public:
    explicit RateLimiter(unsigned perMinute) : perMinute_(perMinute) {}

    // Takes one request from the key's bucket; false when it is empty. `nowMillis` is any monotonic clock.
    bool allow(const std::string& key, std::int64_t nowMillis);
    std::size_t trackedKeys() const;

  private:
    struct Bucket {
        double tokens;
        std::int64_t updatedMillis;
    };
    void forgetFullBuckets(std::int64_t nowMillis);

    unsigned perMinute_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::int64_t lastSweepMillis_ = 0;
};

}  // namespace kestrun::domain
