#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace kestrun::cluster {

struct RedisAddress {
    std::string host;
    int port = 6379;
};

// "redis://host:port" or "host:port"; the port defaults to 6379. Throws std::invalid_argument.
RedisAddress parseRedisUrl(const std::string& url);

// A lost connection, an answer that is an error, or an answer of an unexpected shape.
class RedisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RedisReply {
    enum class Kind { Nil, Text, Integer, Array, Status };
    Kind kind = Kind::Nil;
    std::string text;  // Text and Status
    long long integer = 0;
    std::vector<RedisReply> items;
};

// One blocking connection to Redis. Not thread-safe: each thread that talks to Redis has its own, and none
// of them is a network thread of the server.
class RedisClient {
  public:
    // Connects within `timeout`; throws RedisError. With a `readTimeout`, an answer (or a pushed message)
    // that takes longer ends the wait with a RedisError, and the connection is lost.
    RedisClient(const RedisAddress& address, std::chrono::milliseconds timeout,
                std::optional<std::chrono::milliseconds> readTimeout = std::nullopt);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // Sends one command (each argument binary-safe) and waits for its answer.
    RedisReply command(const std::vector<std::string>& arguments);
    // Sends several commands at once and waits for all their answers, in order.
    std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands);
    // Waits for the next message pushed on a subscribed connection.
    RedisReply next();
    // Makes a wait in `next` on another thread end with a RedisError.
    void interrupt();

  private:
    redisContext* context_;
};

}  // namespace kestrun::cluster
