#include "cluster/RedisSharedLimit.hpp"

#include <spdlog/spdlog.h>

#include "ops/LogThrottle.hpp"

namespace kestrun::cluster {
namespace {

// KEYS[1] the key; ARGV[1] the window in ms, ARGV[2] the most events to admit (negative: no limit, 0: count
// nothing), ARGV[3] the event's name. Answers {events within the window, ms until the oldest leaves it,
// 1 when the event was counted}.
const char* const kScript = R"(
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
local window = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - window)
local most = tonumber(ARGV[2])
local counted = 0
if most < 0 or redis.call('ZCARD', KEYS[1]) < most then
  redis.call('ZADD', KEYS[1], now, ARGV[3])
  redis.call('PEXPIRE', KEYS[1], window)
  counted = 1
end
local events = redis.call('ZCARD', KEYS[1])
local oldest = redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')
local wait = 0
if oldest[2] then wait = tonumber(oldest[2]) + window - now end
return {events, wait, counted}
)";

constexpr std::chrono::milliseconds kConnectTimeout{2000};
// A Redis that does not answer must not hold a request for longer than pacing is worth.
constexpr std::chrono::milliseconds kReadTimeout{1000};
// How long requests go uncounted after Redis failed before it is asked again.
constexpr std::chrono::seconds kRetryAfterFailure{1};

ops::LogThrottle uncountedLimits;

}  // namespace

RedisSharedLimit::RedisSharedLimit(RedisAddress address, std::string nodeId)
    : address_(std::move(address)), nodeId_(std::move(nodeId)) {}

domain::SharedLimit::Count RedisSharedLimit::mark(const std::string& key, std::chrono::milliseconds window) {
    return run(key, window, -1).count;
}

domain::SharedLimit::Admission RedisSharedLimit::admit(const std::string& key,
                                                       std::chrono::milliseconds window, int most) {
    return run(key, window, most);
}

domain::SharedLimit::Count RedisSharedLimit::count(const std::string& key, std::chrono::milliseconds window) {
    return run(key, window, 0).count;
}

domain::SharedLimit::Admission RedisSharedLimit::run(const std::string& key, std::chrono::milliseconds window,
                                                     int most) {
    std::string event = nodeId_ + "/" + std::to_string(++serial_);
    std::lock_guard lock(mutex_);
    if (std::chrono::steady_clock::now() < retryAt_) return {true, {}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!redis_) redis_ = std::make_unique<RedisClient>(address_, kConnectTimeout, kReadTimeout);
            RedisReply answer =
                redis_->command({"EVAL", kScript, "1", "kestrun:limit:" + key, std::to_string(window.count()),
                                 std::to_string(most), event});
            if (answer.items.size() != 3)
                throw RedisError("the limit script answered in an unexpected shape");
            return {answer.items[2].integer == 1,
                    {static_cast<int>(answer.items[0].integer),
                     std::chrono::milliseconds(answer.items[1].integer)}};
        } catch (const RedisError& error) {
            redis_.reset();
            if (attempt == 1) {
                retryAt_ = std::chrono::steady_clock::now() + kRetryAfterFailure;
                if (auto count = uncountedLimits.occurred())
                    spdlog::error("shared limit for '{}' not counted: {} ({} since the last such line)", key,
                                  error.what(), *count);
            }
        }
    }
    return {true, {}};  // let it through: pacing must not stop the chat
}

}  // namespace kestrun::cluster
