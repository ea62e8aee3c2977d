#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kestrun::ops {

// Request counters by route and status, a latency histogram by route, open connections, live WebSocket links
// and gateway sessions, WebSocket clients closed for not reading, and the database's losses and returns,
// rendered in the Prometheus text format.
class Metrics {
  public:
    void recordRequest(const std::string& route, int status, double seconds);
    void connectionOpened() { ++openConnections_; }
    void connectionClosed() { --openConnections_; }
    // A WebSocket link of the transport from its construction to its destruction.
    void socketLinkCreated() { ++liveSocketLinks_; }
    void socketLinkDestroyed() {
        --liveSocketLinks_;
        ++socketLinksEnded_;
    }
    unsigned long long socketLinksEnded() const { return socketLinksEnded_.load(); }
    // A gateway session from its construction to its destruction.
    void gatewaySessionCreated() { ++liveGatewaySessions_; }
    void gatewaySessionDestroyed() { --liveGatewaySessions_; }
    // A WebSocket closed because it held more unsent than its limits or the total allow.
    void slowReaderClosed() { ++slowReadersClosed_; }
    // The database went away, and answered again.
    void databaseLost() { ++databaseLost_; }
    void databaseRecovered() { ++databaseRecovered_; }
    // The cluster bus lost Redis, found it again, and dropped messages it held for too long or too many.
    void busLost() { ++busLost_; }
    void busRecovered() { ++busRecovered_; }
    void busMessagesDropped(unsigned long long count) { busMessagesDropped_ += count; }
    std::string render() const;

    static constexpr std::array<double, 12> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                               0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

  private:
    struct Histogram {
        std::array<unsigned long long, kLatencyBuckets.size()> buckets{};
        unsigned long long count = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, unsigned long long> requests_;
    std::map<std::string, Histogram> latency_;
    std::atomic<long> openConnections_{0};
    std::atomic<long> liveSocketLinks_{0};
    std::atomic<unsigned long long> socketLinksEnded_{0};
    std::atomic<long> liveGatewaySessions_{0};
    std::atomic<unsigned long long> slowReadersClosed_{0};
    std::atomic<unsigned long long> databaseLost_{0};
    std::atomic<unsigned long long> databaseRecovered_{0};
    std::atomic<unsigned long long> busLost_{0};
    std::atomic<unsigned long long> busRecovered_{0};
    std::atomic<unsigned long long> busMessagesDropped_{0};
};

}  // namespace kestrun::ops
