#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "cluster/RedisClient.hpp"
#include "domain/SharedLimit.hpp"

namespace kestrun::cluster {

// The shared limit of a cluster: each key is a sorted set of event times in Redis, trimmed, counted and
// given an expiry in one script on Redis's clock, so every node counts alike. When Redis cannot be reached
// the limit lets the event through and logs it: pacing must not stop the chat.
class RedisSharedLimit : public domain::SharedLimit {
  public:
    RedisSharedLimit(RedisAddress address, std::string nodeId);

    Count mark(const std::string& key, std::chrono::milliseconds window) override;
    Admission admit(const std::string& key, std::chrono::milliseconds window, int most) override;
    Count count(const std::string& key, std::chrono::milliseconds window) override;

  private:
    // `most` < 0: count without a limit; 0: only read the count.
    Admission run(const std::string& key, std::chrono::milliseconds window, int most);

    RedisAddress address_;
    std::string nodeId_;
    std::atomic<std::uint64_t> serial_ = 0;  // tells apart events of the same millisecond
    std::mutex mutex_;
    std::unique_ptr<RedisClient> redis_;
    // After Redis failed, requests are let through uncounted until then rather than each waiting for it.
    std::chrono::steady_clock::time_point retryAt_{};
};

}  // namespace kestrun::cluster
