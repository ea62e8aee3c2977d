#include "cluster/RedisClient.hpp"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <charconv>

namespace kestrun::cluster {
namespace {

RedisReply converted(const redisReply* reply) {
    RedisReply out;
    switch (reply->type) {
        case REDIS_REPLY_ERROR:
            throw RedisError("Redis refused a command: " + std::string(reply->str, reply->len));
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::Text;
            out.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::Status;
            out.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = reply->integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::Array;
            for (std::size_t i = 0; i < reply->elements; ++i)
                out.items.push_back(converted(reply->element[i]));
            break;
        default:
            break;
    }
    return out;
}

// Takes ownership of a reply and converts it; a null reply means the connection failed.
RedisReply taken(redisContext* context, void* raw) {
    if (raw == nullptr) throw RedisError(std::string("Redis connection failed: ") + context->errstr);
    auto* reply = static_cast<redisReply*>(raw);
    try {
        RedisReply out = converted(reply);
        freeReplyObject(reply);
        return out;
    } catch (...) {
        freeReplyObject(reply);
        throw;
    }
}

void append(redisContext* context, const std::vector<std::string>& arguments) {
    std::vector<const char*> values;
    std::vector<std::size_t> lengths;
    for (const auto& argument : arguments) {
        values.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    if (redisAppendCommandArgv(context, static_cast<int>(values.size()), values.data(), lengths.data()) !=
        REDIS_OK)
        throw RedisError(std::string("Redis connection failed: ") + context->errstr);
}

timeval timevalOf(std::chrono::milliseconds span) {
    return {static_cast<time_t>(span.count() / 1000), static_cast<suseconds_t>((span.count() % 1000) * 1000)};
}

}  // namespace

RedisAddress parseRedisUrl(const std::string& url) {
    std::string rest = url;
    const std::string scheme = "redis://";
    if (rest.rfind(scheme, 0) == 0) rest = rest.substr(scheme.size());
    if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
    RedisAddress address;
    auto colon = rest.rfind(':');
    address.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = rest.substr(colon + 1);
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        if (error != std::errc() || end != port.data() + port.size() || address.port <= 0 ||
            address.port > 65535)
            throw std::invalid_argument("the Redis address needs a port from 1 to 65535, got '" + port + "'");
    }
    if (address.host.empty()) throw std::invalid_argument("the Redis address names no host: '" + url + "'");
    return address;
}

RedisClient::RedisClient(const RedisAddress& address, std::chrono::milliseconds timeout,
                         std::optional<std::chrono::milliseconds> readTimeout) {
    context_ = redisConnectWithTimeout(address.host.c_str(), address.port, timevalOf(timeout));
    if (context_ == nullptr) throw RedisError("Redis connection failed: out of memory");
    if (context_->err) {
        std::string reason = context_->errstr;
        redisFree(context_);
        throw RedisError("cannot reach Redis at " + address.host + ":" + std::to_string(address.port) + ": " +
                         reason);
    }
    if (readTimeout && redisSetTimeout(context_, timevalOf(*readTimeout)) != REDIS_OK) {
        redisFree(context_);
        throw RedisError("Redis connection failed: its read timeout could not be set");
    }
}

RedisClient::~RedisClient() { redisFree(context_); }

RedisReply RedisClient::command(const std::vector<std::string>& arguments) {
    return std::move(pipeline({arguments}).front());
}

std::vector<RedisReply> RedisClient::pipeline(const std::vector<std::vector<std::string>>& commands) {
    for (const auto& arguments : commands) append(context_, arguments);
    std::vector<RedisReply> replies;
    std::optional<RedisError> refused;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK) raw = nullptr;
        // Every answer is read even after a refusal, so the connection stays in step.
        try {
            replies.push_back(taken(context_, raw));
        } catch (const RedisError& error) {
            if (raw == nullptr) throw;
            refused = error;
            replies.emplace_back();
        }
    }
    if (refused) throw *refused;
    return replies;
}

RedisReply RedisClient::next() {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK) raw = nullptr;
    return taken(context_, raw);
}

void RedisClient::interrupt() { ::shutdown(context_->fd, SHUT_RDWR); }

}  // namespace kestrun::cluster
