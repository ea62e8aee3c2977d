/*
 * Spends tokens from one bucket per key under a single mutex and drops idle buckets during those
 * same calls, so no timer is needed.
 */
#include "domain/RateLimiter.hpp"

#include <algorithm>

namespace kestrun::domain {
namespace {
constexpr std::int64_t kMinuteMillis = 60'000;
}

bool RateLimiter::allow(const std::string& key, std::int64_t nowMillis) {
    if (perMinute_ == 0) return true;
    std::lock_guard lock(mutex_);
    if (nowMillis - lastSweepMillis_ >= kMinuteMillis) forgetFullBuckets(nowMillis);
    double capacity = perMinute_;
    auto [it, inserted] = buckets_.try_emplace(key, Bucket{capacity, nowMillis});
    Bucket& bucket = it->second;
    if (!inserted) {
        // At 30 per minute, 10 seconds add 10000 * 30 / 60000 = 5 tokens; a clock value older than
        // the bucket's adds none.
        double refill = static_cast<double>(nowMillis - bucket.updatedMillis) * capacity / kMinuteMillis;
        bucket.tokens = std::min(capacity, bucket.tokens + std::max(0.0, refill));
        bucket.updatedMillis = std::max(bucket.updatedMillis, nowMillis);
    }
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

std::size_t RateLimiter::trackedKeys() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

void RateLimiter::forgetFullBuckets(std::int64_t nowMillis) {
    lastSweepMillis_ = nowMillis;
    // After a minute untouched a bucket would be full again, so a later re-creation loses nothing.
    std::erase_if(buckets_,
                  [&](const auto& entry) { return nowMillis - entry.second.updatedMillis >= kMinuteMillis; });
}

}  // namespace kestrun::domain
