#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cluster/PendingQueue.hpp"
#include "cluster/RedisClient.hpp"
#include "gateway/ClusterBus.hpp"
#include "gateway/ClusterHub.hpp"

namespace kestrun::ops {
class Metrics;
class PeriodicTask;
}  // namespace kestrun::ops

namespace kestrun::cluster {

using gateway::ClusterClock;

struct BusSettings {
    RedisAddress address;
    std::string node_id;
    // A node that has not shown signs of life for this long is taken for lost: its sessions end and its
    // users go offline. It shows them three times within this time.
    std::chrono::milliseconds node_expiry{15000};
    // What is held for Redis while it is away.
    PendingLimits pending;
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

    // Counts losses and returns of Redis and dropped messages there; set before `start`.
    void reportTo(ops::Metrics& metrics) { metrics_ = &metrics; }

    void publish(std::string message) override;
    void keep(const std::string& key, std::string message) override;

  private:
    void enqueue(std::vector<std::string> command);
    void runWriter();
    void runSubscriber(std::shared_ptr<std::promise<void>> subscribed);
    void listen(std::shared_ptr<std::promise<void>>& subscribed);
    void heartbeat();
    void loadOtherNodes(RedisClient& redis);
    void reconcile(RedisClient& redis);
    void endLostNodes(RedisClient& redis);
    void lost(const std::string& reason);
    void found();
    void dropped(std::size_t count, const char* why);
    void awaitSubscribers(RedisClient& redis);
    std::string nodeKey(const std::string& nodeId, const char* part) const;

    BusSettings settings_;
    gateway::ClusterHub* hub_ = nullptr;

    std::mutex queueMutex_;
    std::condition_variable queued_;
    PendingQueue queue_;
    std::atomic<bool> stopping_ = false;

    // Redis was found away by any of the connections and not yet found again with this node's state
    // announced anew; `foundAt_` is when it last was.
    std::atomic<bool> lost_ = false;
    std::atomic<bool> subscribed_ = false;
    ClusterClock::time_point lostAt_{};
    ClusterClock::time_point foundAt_{};
    std::mutex stateMutex_;                                        // lostAt_ and foundAt_
    std::map<std::string, ClusterClock::time_point> absentSince_;  // other nodes without alive key nor entry
    bool joined_ = false;                                          // this node's alive key was written once
    ops::Metrics* metrics_ = nullptr;
    std::mutex heartbeatMutex_;

    std::mutex subscriberMutex_;
    RedisClient* subscriber_ = nullptr;  // while connected, so that the destructor can interrupt its wait

    std::unique_ptr<RedisClient> heartbeatRedis_;
    std::thread writer_;
    std::thread reader_;
    std::unique_ptr<ops::PeriodicTask> heartbeat_;
};

}  // namespace kestrun::cluster
