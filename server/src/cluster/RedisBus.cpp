/*
 * Connects the nodes of a cluster through Redis. Outgoing commands are queued and sent by a writer
 * thread; a reader thread holds the subscription and hands messages from other nodes to the hub.
 * Each node also keeps its state in a hash and renews a key that expires, which is how the others
 * notice that it is gone. A periodic heartbeat does the renewing and looks for lost nodes. The hub
 * passed to start must outlive the threads, which stop joins.
 */
#include "cluster/RedisBus.hpp"

#include <spdlog/spdlog.h>

#include "gateway/ClusterHub.hpp"
#include "ops/PeriodicTask.hpp"

namespace kestrun::cluster {
namespace {

const std::string kChannel = "kestrun:bus";
const std::string kNodes = "kestrun:nodes";
constexpr std::chrono::milliseconds kConnectTimeout{2000};
constexpr std::chrono::seconds kRetryPause{1};

}  // namespace

RedisBus::RedisBus(BusSettings settings) : settings_(std::move(settings)) {}

RedisBus::~RedisBus() { stop(); }

// Can be called again, as the destructor does: the stopping_ test skips the second farewell, and
// joined threads are not joined twice.
void RedisBus::stop() {
    // The heartbeat goes before the DEL below, since a later beat would set the key again. With
    // the key deleted, other nodes can see the departure at their next beat instead of waiting for
    // it to expire.
    heartbeat_.reset();
    if (heartbeatRedis_ && !stopping_) {
        try {
            heartbeatRedis_->command({"DEL", nodeKey(settings_.node_id, "alive")});
        } catch (const RedisError& error) {
            spdlog::warn("leaving the cluster: {}", error.what());
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        // Set before the lock on subscriberMutex_ is taken. As listen publishes its client first
        // and tests stopping_ second, either stop finds a client to interrupt or listen sees the
        // flag.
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
    heartbeatRedis_ = std::make_unique<RedisClient>(settings_.address, kConnectTimeout);
    // Shared with the reader thread, so the promise still exists if the subscription succeeds
    // after start has given up waiting.
    auto subscribed = std::make_shared<std::promise<void>>();
    auto ready = subscribed->get_future();
    reader_ = std::thread([this, subscribed] { runSubscriber(subscribed); });
    if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw RedisError("the cluster bus could not subscribe to Redis");
    // Read only after the subscription stands: a change made during the reading arrives as a
    // message instead of falling between the two.
    loadOtherNodes(*heartbeatRedis_);
    writer_ = std::thread([this] { runWriter(); });
    heartbeat();
    // A third of the expiry leaves room for a failed beat: with 15000 ms the key is renewed every
    // 5000 ms.
    heartbeat_ = std::make_unique<ops::PeriodicTask>(settings_.node_expiry / 3, [this] { heartbeat(); });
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
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(command));
    }
    queued_.notify_one();
}

// Sends what is queued in one pipeline per wake-up, in queue order. When Redis is away the batch is
// retried on a fresh connection once, then dropped with a log line: the bus does not buffer without end.
void RedisBus::runWriter() {
    std::unique_ptr<RedisClient> redis;
    std::unique_lock lock(queueMutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Tested after waking, so commands queued before a stop are still sent; the thread ends
        // once the queue is empty.
        if (queue_.empty()) return;
        std::vector<std::vector<std::string>> batch(std::make_move_iterator(queue_.begin()),
                                                    std::make_move_iterator(queue_.end()));
        queue_.clear();
        // Sending happens without the lock, so callers of enqueue do not wait for the network.
        lock.unlock();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!redis) redis = std::make_unique<RedisClient>(settings_.address, kConnectTimeout);
                redis->pipeline(batch);
                break;
            } catch (const RedisError& error) {
                redis.reset();
                if (attempt == 1)
                    spdlog::error("cluster bus dropped {} message(s): {}", batch.size(), error.what());
            }
        }
        lock.lock();
    }
}

void RedisBus::runSubscriber(std::shared_ptr<std::promise<void>> subscribed) {
    while (!stopping_) {
        try {
            // subscribed is passed by reference and emptied by the first success. Until then a
            // retry still fulfils the promise start waits for; afterwards listen knows that it is
            // coming back.
            listen(subscribed);
        } catch (const RedisError& error) {
            if (stopping_) return;
            spdlog::error(
                "cluster bus lost its subscription, events of other nodes are missed until it is back: {}",
                error.what());
            std::this_thread::sleep_for(kRetryPause);
        }
    }
}

void RedisBus::listen(std::shared_ptr<std::promise<void>>& subscribed) {
    RedisClient redis(settings_.address, kConnectTimeout);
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
    if (subscribed) {
        subscribed->set_value();
        subscribed.reset();
    } else {
        // Back after a gap: what the other nodes keep replaces what was heard of them before.
        RedisClient reader(settings_.address, kConnectTimeout);
        hub_->forgetOtherNodes();
        loadOtherNodes(reader);
        spdlog::info("cluster bus subscribed again; the other nodes' sessions were read anew");
    }
    while (true) {
        RedisReply pushed = redis.next();
        // A pushed message reads ["message", channel, payload].
        if (pushed.items.size() == 3 && pushed.items[0].text == "message")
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
    try {
        if (!heartbeatRedis_)
            heartbeatRedis_ = std::make_unique<RedisClient>(settings_.address, kConnectTimeout);
        std::string expiry = std::to_string(settings_.node_expiry.count());
        heartbeatRedis_->pipeline({{"SET", nodeKey(settings_.node_id, "alive"), "1", "PX", expiry},
                                   {"SADD", kNodes, settings_.node_id}});
        // Comes before the PEXPIRE is queued, so hash writes queued by it reach Redis first and
        // the renewed expiry applies to the hash they create.
        hub_->keepState();
        enqueue({"PEXPIRE", nodeKey(settings_.node_id, "state"), expiry});
        endLostNodes(*heartbeatRedis_);
    } catch (const std::exception& error) {
        heartbeatRedis_.reset();
        spdlog::error("cluster heartbeat failed: {}", error.what());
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
