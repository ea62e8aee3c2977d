#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cluster/RedisClient.hpp"
#include "gateway/ClusterBus.hpp"

namespace kestrun::ops {
class PeriodicTask;
}

namespace kestrun::gateway {
class ClusterHub;
}

namespace kestrun::cluster {

struct BusSettings {
    RedisAddress address;
    std::string node_id;
    // A node that has not shown signs of life for this long is taken for lost: its sessions end and its
    // users go offline. It shows them three times within this time.
    std::chrono::milliseconds node_expiry{15000};
};

// The cluster bus on Redis: one pub/sub channel that every node publishes to and subscribes to, and the
// kept state of each node in a hash that expires with the node. Each Redis connection has a thread of its
// own: publishing queues and returns, a subscriber thread applies what the other nodes publish, and a
// heartbeat keeps this node alive and notices nodes that are gone.
class RedisBus : public gateway::ClusterBus {
  public:
    explicit RedisBus(BusSettings settings);
    ~RedisBus() override;

    // Subscribes, loads the state other live nodes keep into the hub, then joins the cluster. Throws
    // RedisError when Redis cannot be reached.
    void start(gateway::ClusterHub& hub);

    // Leaves the cluster: the other nodes end this node's sessions at their next heartbeat. Called before
    // the hub goes; the destructor calls it too.
    void stop();

    void publish(std::string message) override;
    void keep(const std::string& key, std::string message) override;

  private:
    void enqueue(std::vector<std::string> command);
    void runWriter();
    void runSubscriber(std::shared_ptr<std::promise<void>> subscribed);
    void listen(std::shared_ptr<std::promise<void>>& subscribed);
    void heartbeat();
    void loadOtherNodes(RedisClient& redis);
    void endLostNodes(RedisClient& redis);
    std::string nodeKey(const std::string& nodeId, const char* part) const;

    BusSettings settings_;
    gateway::ClusterHub* hub_ = nullptr;

    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<std::vector<std::string>> queue_;
    std::atomic<bool> stopping_ = false;

    std::mutex subscriberMutex_;
    RedisClient* subscriber_ = nullptr;  // while connected, so that the destructor can interrupt its wait

    std::unique_ptr<RedisClient> heartbeatRedis_;
    std::thread writer_;
    std::thread reader_;
    std::unique_ptr<ops::PeriodicTask> heartbeat_;
};

}  // namespace kestrun::cluster
