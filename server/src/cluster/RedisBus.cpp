#include "cluster/RedisBus.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "gateway/ClusterHub.hpp"
#include "ops/Metrics.hpp"
#include "ops/PeriodicTask.hpp"

namespace kestrun::cluster {
namespace {

const std::string kChannel = "kestrun:bus";
const std::string kNodes = "kestrun:nodes";
// What each node publishes every heartbeat, so that a subscription that hears nothing for longer than a
// few heartbeats knows Redis is away rather than quiet. The other nodes' hubs never see it.
const std::string kBeat = "beat";
constexpr std::chrono::milliseconds kConnectTimeout{2000};
constexpr std::chrono::milliseconds kRetryPause{500};
// How long a flush after an outage waits for the other nodes to subscribe again, so that what was held
// for them reaches them.
constexpr std::chrono::milliseconds kSubscriberWait{3000};

std::chrono::milliseconds heartbeatOf(const BusSettings& settings) {
    return std::max(settings.node_expiry / 3, std::chrono::milliseconds(100));
}

// An answer slower than a heartbeat is a Redis that is away for this node.
std::chrono::milliseconds commandTimeoutOf(const BusSettings& settings) {
    return std::clamp(heartbeatOf(settings), std::chrono::milliseconds(300), std::chrono::milliseconds(5000));
}

}  // namespace

RedisBus::RedisBus(BusSettings settings) : settings_(std::move(settings)), queue_(settings_.pending) {}

RedisBus::~RedisBus() { stop(); }

void RedisBus::stop() {
    heartbeat_.reset();
    {
        // The subscriber runs a heartbeat too when it is back; none may follow the leave.
        std::lock_guard beat(heartbeatMutex_);
        if (heartbeatRedis_ && !stopping_) {
            try {
                heartbeatRedis_->command({"DEL", nodeKey(settings_.node_id, "alive")});
            } catch (const RedisError& error) {
                spdlog::warn("leaving the cluster: {}", error.what());
            }
        }
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    {
        std::lock_guard lock(subscriberMutex_);
        if (subscriber_ != nullptr) subscriber_->interrupt();
    }
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
}

std::string RedisBus::nodeKey(const std::string& nodeId, const char* part) const {
    return "kestrun:node:" + nodeId + ":" + part;
}

void RedisBus::start(gateway::ClusterHub& hub) {
    hub_ = &hub;
    heartbeatRedis_ =
        std::make_unique<RedisClient>(settings_.address, kConnectTimeout, commandTimeoutOf(settings_));
    auto subscribed = std::make_shared<std::promise<void>>();
    auto ready = subscribed->get_future();
    reader_ = std::thread([this, subscribed] { runSubscriber(subscribed); });
    if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw RedisError("the cluster bus could not subscribe to Redis");
    loadOtherNodes(*heartbeatRedis_);
    writer_ = std::thread([this] { runWriter(); });
    heartbeat();
    heartbeat_ = std::make_unique<ops::PeriodicTask>(heartbeatOf(settings_), [this] { heartbeat(); });
    spdlog::info("node {} joined the cluster on Redis {}:{}", settings_.node_id, settings_.address.host,
                 settings_.address.port);
}

// Redis delivers to every subscriber of the channel, so this node's own reader receives the
// message too.
void RedisBus::publish(std::string message) { enqueue({"PUBLISH", kChannel, std::move(message)}); }

// Holds one message per key, the newest replacing the one before; an empty message removes the
// key. Nodes that join later replay these values through loadOtherNodes.
void RedisBus::keep(const std::string& key, std::string message) {
    if (message.empty()) {
        enqueue({"HDEL", nodeKey(settings_.node_id, "state"), key});
    } else {
        enqueue({"HSET", nodeKey(settings_.node_id, "state"), key, std::move(message)});
    }
}

void RedisBus::enqueue(std::vector<std::string> command) {
    std::size_t overflow = 0;
    {
        std::lock_guard lock(queueMutex_);
        overflow = queue_.push(std::move(command), PendingQueue::Clock::now());
    }
    queued_.notify_one();
    if (overflow > 0) dropped(overflow, "more was held for Redis than the node keeps");
}

void RedisBus::dropped(std::size_t count, const char* why) {
    spdlog::warn("cluster bus dropped {} message(s) for the other nodes: {}", count, why);
    if (metrics_ != nullptr) metrics_->busMessagesDropped(count);
}

void RedisBus::lost(const std::string& reason) {
    if (lost_.exchange(true)) return;
    {
        std::lock_guard lock(stateMutex_);
        lostAt_ = ClusterClock::now();
    }
    spdlog::warn("cluster bus lost Redis: {}; messages for the other nodes are held for up to {} s", reason,
                 std::chrono::duration_cast<std::chrono::seconds>(settings_.pending.age).count());
    if (metrics_ != nullptr) metrics_->busLost();
}

void RedisBus::found() {
    if (!lost_.exchange(false)) return;
    ClusterClock::time_point since;
    {
        std::lock_guard lock(stateMutex_);
        since = lostAt_;
        foundAt_ = ClusterClock::now();
    }
    spdlog::warn("cluster bus reached Redis again after {} ms; this node's sessions were announced anew",
                 std::chrono::duration_cast<std::chrono::milliseconds>(ClusterClock::now() - since).count());
    if (metrics_ != nullptr) metrics_->busRecovered();
    queued_.notify_all();
}

// Sends what is queued in one pipeline per wake-up, in queue order. What could not be sent stays in front
// and goes out once Redis is back and this node has announced itself anew, within the pending limits.
void RedisBus::runWriter() {
    std::unique_ptr<RedisClient> redis;
    bool afterOutage = false;
    std::unique_lock lock(queueMutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_ && (queue_.empty() || lost_)) return;
        if (std::size_t expired = queue_.dropExpired(PendingQueue::Clock::now()); expired > 0) {
            lock.unlock();
            dropped(expired, "Redis was away for too long");
            lock.lock();
            continue;
        }
        if (lost_ && afterOutage) {
            // The heartbeat finds Redis again and announces this node first.
            queued_.wait_for(lock, kRetryPause, [this] { return stopping_ || !lost_; });
            continue;
        }
        std::vector<PendingQueue::Entry> batch = queue_.takeAll();
        lock.unlock();
        try {
            if (!redis) {
                redis = std::make_unique<RedisClient>(settings_.address, kConnectTimeout,
                                                      commandTimeoutOf(settings_));
                if (afterOutage) awaitSubscribers(*redis);
            }
            std::vector<std::vector<std::string>> commands;
            commands.reserve(batch.size());
            for (const auto& entry : batch) commands.push_back(entry.command);
            redis->pipeline(commands);
            afterOutage = false;
            lock.lock();
        } catch (const RedisError& error) {
            // A refused command (the connection still answers) is not retried: it would be refused again.
            bool connectionLost = !redis || std::string(error.what()).rfind("Redis refused", 0) != 0;
            redis.reset();
            lock.lock();
            if (connectionLost) {
                std::size_t overflow = queue_.putBack(std::move(batch));
                afterOutage = true;
                lock.unlock();
                lost(error.what());
                if (overflow > 0) dropped(overflow, "more was held for Redis than the node keeps");
                std::this_thread::sleep_for(kRetryPause);
                lock.lock();
            } else {
                lock.unlock();
                spdlog::error("Redis refused a batch of the cluster bus: {}", error.what());
                lock.lock();
            }
        }
    }
}

// Every live node has one subscription; held messages wait briefly for all to be back.
void RedisBus::awaitSubscribers(RedisClient& redis) {
    // Shorter than the subscription's read timeout: this node's own beat waits behind the flush.
    auto until = ClusterClock::now() + std::min(kSubscriberWait, 2 * heartbeatOf(settings_));
    while (!stopping_ && ClusterClock::now() < until) {
        auto replies = redis.pipeline({{"PUBSUB", "NUMSUB", kChannel}, {"SCARD", kNodes}});
        long long subscribers = replies[0].items.size() == 2 ? replies[0].items[1].integer : 0;
        if (subscribers >= replies[1].integer) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void RedisBus::runSubscriber(std::shared_ptr<std::promise<void>> subscribed) {
    while (!stopping_) {
        try {
            listen(subscribed);
        } catch (const RedisError& error) {
            if (stopping_) return;
            subscribed_ = false;
            lost(std::string("its subscription ended (") + error.what() + ")");
            std::this_thread::sleep_for(kRetryPause);
        }
    }
}

void RedisBus::listen(std::shared_ptr<std::promise<void>>& subscribed) {
    // Three heartbeats without a word, this node's own beat included, and Redis is taken for away.
    RedisClient redis(settings_.address, kConnectTimeout, 3 * heartbeatOf(settings_) + kRetryPause);
    // Published while connected, withdrawn before the connection goes, so `stop` can end the wait.
    struct Published {
        RedisBus& bus;
        Published(RedisBus& owner, RedisClient* client) : bus(owner) {
            std::lock_guard lock(bus.subscriberMutex_);
            bus.subscriber_ = client;
        }
        ~Published() {
            std::lock_guard lock(bus.subscriberMutex_);
            bus.subscriber_ = nullptr;
        }
    } published(*this, &redis);
    if (stopping_) return;
    redis.command({"SUBSCRIBE", kChannel});
    subscribed_ = true;
    if (subscribed) {
        subscribed->set_value();
        subscribed.reset();
    } else {
        // Back after a gap: the heartbeat announces this node anew and reads the others again now.
        heartbeat();
    }
    while (true) {
        RedisReply pushed = redis.next();
        // A pushed message reads ["message", channel, payload].
        if (pushed.items.size() == 3 && pushed.items[0].text == "message" && pushed.items[2].text != kBeat)
            hub_->receive(pushed.items[2].text);
    }
}

// A node that starts late learns who is connected elsewhere from what the live nodes keep.
void RedisBus::loadOtherNodes(RedisClient& redis) {
    RedisReply nodes = redis.command({"SMEMBERS", kNodes});
    for (const auto& node : nodes.items) {
        if (node.text == settings_.node_id) continue;
        // A node can still be listed after its key has expired; its leftover state must not be
        // taken for live sessions.
        if (redis.command({"EXISTS", nodeKey(node.text, "alive")}).integer == 0) continue;
        RedisReply state = redis.command({"HVALS", nodeKey(node.text, "state")});
        for (const auto& message : state.items) hub_->receive(message.text);
    }
}

void RedisBus::heartbeat() {
    std::lock_guard beat(heartbeatMutex_);
    if (stopping_) return;
    try {
        if (!heartbeatRedis_)
            heartbeatRedis_ = std::make_unique<RedisClient>(settings_.address, kConnectTimeout,
                                                            commandTimeoutOf(settings_));
        std::string expiry = std::to_string(settings_.node_expiry.count());
        auto replies =
            heartbeatRedis_->pipeline({{"EXISTS", nodeKey(settings_.node_id, "alive")},
                                       {"GET", nodeKey(settings_.node_id, "ended")},
                                       {"SET", nodeKey(settings_.node_id, "alive"), "1", "PX", expiry},
                                       {"SADD", kNodes, settings_.node_id}});
        bool vanished = joined_ && replies[0].integer == 0;
        bool takenForLost = replies[1].kind == RedisReply::Kind::Text;
        joined_ = true;
        if (takenForLost) {
            // Let this node be ended again should it be lost once more.
            heartbeatRedis_->command({"DEL", nodeKey(settings_.node_id, "ended")});
            spdlog::warn(
                "node {} was taken for lost by {} while Redis could not hear it; its users come online again",
                settings_.node_id, replies[1].text);
        }
        hub_->keepState();
        enqueue({"PEXPIRE", nodeKey(settings_.node_id, "state"), expiry});
        enqueue({"PUBLISH", kChannel, kBeat});
        bool recovering = lost_ && subscribed_;
        if (recovering || vanished || takenForLost) hub_->reannounce(takenForLost);
        reconcile(*heartbeatRedis_);
        if (recovering) found();
        bool judging = !lost_;
        {
            std::lock_guard lock(stateMutex_);
            // Just back itself, this node gives the others an expiry to show up before it judges them.
            judging = judging && ClusterClock::now() - foundAt_ >= settings_.node_expiry;
        }
        if (judging) endLostNodes(*heartbeatRedis_);
    } catch (const std::exception& error) {
        heartbeatRedis_.reset();
        lost(std::string("the heartbeat failed (") + error.what() + ")");
    }
}

// What this node heard of the others is checked against what they keep, so that a message missed or
// applied out of order is set right within a heartbeat.
void RedisBus::reconcile(RedisClient& redis) {
    auto readStart = ClusterClock::now();
    RedisReply nodes = redis.command({"SMEMBERS", kNodes});
    std::set<std::string> members;
    std::set<std::string> alive;
    for (const auto& node : nodes.items) {
        members.insert(node.text);
        if (node.text == settings_.node_id) continue;
        auto replies = redis.pipeline(
            {{"EXISTS", nodeKey(node.text, "alive")}, {"HGETALL", nodeKey(node.text, "state")}});
        if (replies[0].integer == 0) continue;  // ended by whoever claims it
        alive.insert(node.text);
        std::map<std::string, std::string> kept;
        const auto& fields = replies[1].items;
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) kept[fields[i].text] = fields[i + 1].text;
        // Every heartbeat writes the seats after the sessions: without them the node is still rewriting what
        // Redis lost, and an empty hash is not the end of its sessions.
        if (kept.count("seats") == 0) continue;
        hub_->reconcile(node.text, kept, readStart);
    }
    // A node that went while Redis forgot the nodes is claimed by no one: its sessions end here once it
    // has stayed away for an expiry.
    for (const auto& node : hub_->remoteNodes()) {
        if (members.count(node) > 0) {
            absentSince_.erase(node);
            continue;
        }
        auto [since, fresh] = absentSince_.try_emplace(node, readStart);
        if (!fresh && readStart - since->second >= settings_.node_expiry) {
            spdlog::warn("node {} is gone without a word: its sessions end here", node);
            hub_->reconcile(node, {}, readStart);
            absentSince_.erase(since);
        }
    }
}

// Exactly one surviving node claims a lost node and ends its sessions for everyone.
void RedisBus::endLostNodes(RedisClient& redis) {
    RedisReply nodes = redis.command({"SMEMBERS", kNodes});
    for (const auto& node : nodes.items) {
        const std::string& lost = node.text;
        if (lost == settings_.node_id) continue;
        if (redis.command({"EXISTS", nodeKey(lost, "alive")}).integer != 0) continue;
        RedisReply claim =
            redis.command({"SET", nodeKey(lost, "ended"), settings_.node_id, "NX", "PX", "60000"});
        // SET with NX answers with a status only for the node that created the key; the others get
        // a null reply and move on. The claim expires after 60 seconds.
        if (claim.kind != RedisReply::Kind::Status) continue;  // another node ends it
        hub_->takeOverEndOf(lost);
        // Removed last, after the hub has ended the sessions. A node that comes back lists itself
        // again with its next beat.
        redis.command({"SREM", kNodes, lost});
    }
}

}  // namespace kestrun::cluster
