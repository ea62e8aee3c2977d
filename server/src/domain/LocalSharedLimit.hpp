#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "domain/SharedLimit.hpp"

namespace kestrun::domain {

// The shared limit of a single node: the events live in this process. Keys whose events have all left
// their window are forgotten now and then, so memory stays bounded by the keys in use.
class LocalSharedLimit : public SharedLimit {
  public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    explicit LocalSharedLimit(Now now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

    Count mark(const std::string& key, std::chrono::milliseconds window) override;
    Admission admit(const std::string& key, std::chrono::milliseconds window, int most) override;
    Count count(const std::string& key, std::chrono::milliseconds window) override;
    std::size_t trackedKeys() const;

  private:
    using Events = std::deque<std::chrono::steady_clock::time_point>;
    Count counted(Events& events, std::chrono::steady_clock::time_point now,
                  std::chrono::milliseconds window) const;           // mutex_ held
    void forgetIdleKeys(std::chrono::steady_clock::time_point now);  // mutex_ held

    Now now_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Events> events_;
    std::unordered_map<std::string, std::chrono::milliseconds> windows_;  // the latest window of each key
    std::chrono::steady_clock::time_point lastSweep_{};
};

}  // namespace kestrun::domain
