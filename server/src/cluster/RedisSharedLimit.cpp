#include "cluster/RedisSharedLimit.hpp"

#include <spdlog/spdlog.h>

namespace kestrun::cluster {
namespace {

// KEYS[1] the key; ARGV[1] the window in ms, ARGV[2] "1" to count an event, ARGV[3] the event's name.
// Answers {events within the window, ms until the oldest leaves it}.
const char* const kScript = R"(
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
local window = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - window)
if ARGV[2] == '1' then
  redis.call('ZADD', KEYS[1], now, ARGV[3])
  redis.call('PEXPIRE', KEYS[1], window)
end
local events = redis.call('ZCARD', KEYS[1])
local oldest = redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')
local wait = 0
if oldest[2] then wait = tonumber(oldest[2]) + window - now end
return {events, wait}
)";

constexpr std::chrono::milliseconds kConnectTimeout{2000};

}  // namespace

RedisSharedLimit::RedisSharedLimit(RedisAddress address, std::string nodeId)
    : address_(std::move(address)), nodeId_(std::move(nodeId)) {}

domain::SharedLimit::Count RedisSharedLimit::mark(const std::string& key, std::chrono::milliseconds window) {
    return run(key, window, true);
}

domain::SharedLimit::Count RedisSharedLimit::count(const std::string& key, std::chrono::milliseconds window) {
    return run(key, window, false);
}

domain::SharedLimit::Count RedisSharedLimit::run(const std::string& key, std::chrono::milliseconds window,
                                                 bool counting) {
    std::string event = nodeId_ + "/" + std::to_string(++serial_);
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!redis_) redis_ = std::make_unique<RedisClient>(address_, kConnectTimeout);
            RedisReply answer =
                redis_->command({"EVAL", kScript, "1", "kestrun:limit:" + key, std::to_string(window.count()),
                                 counting ? "1" : "0", event});
            if (answer.items.size() != 2)
                throw RedisError("the limit script answered in an unexpected shape");
            return {static_cast<int>(answer.items[0].integer),
                    std::chrono::milliseconds(answer.items[1].integer)};
        } catch (const RedisError& error) {
            redis_.reset();
            if (attempt == 1) spdlog::error("shared limit for '{}' not counted: {}", key, error.what());
        }
    }
    return {};
}

}  // namespace kestrun::cluster
