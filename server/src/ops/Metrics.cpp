/*
 * Collects the server's counters and gauges and renders them as Prometheus text. Request data sits
 * in two maps guarded by the mutex, which recordRequest fills and render reads. The remaining
 * values are atomics changed without the lock, so one rendering may show them at slightly
 * different moments. A map entry appears with its first request, so a route never recorded has no
 * series.
 */
#include "ops/Metrics.hpp"

#include <sstream>

namespace kestrun::ops {
namespace {

// Makes a value fit between the quotes of a label: a backslash or quote gets a backslash before
// it, and a line break becomes a backslash and the letter n, since a raw one would end the sample
// line.
std::string escapeLabel(const std::string& value) {
    std::string out;
    for (char ch : value) {
        if (ch == '\\' || ch == '"') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out;
}

}  // namespace

void Metrics::recordRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    Histogram& histogram = latency_[route];
    // Buckets are cumulative, as the format wants: a request raises each bucket whose bound it
    // does not exceed. One of 0.03 s raises the seven from 0.05 to 5.0; one of 7 s raises none and
    // shows only in count and sum.
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        if (seconds <= kLatencyBuckets[i]) ++histogram.buckets[i];
    }
    ++histogram.count;
    histogram.sum += seconds;
}

std::string Metrics::render() const {
    std::ostringstream out;
    // Held until the text is complete, so a histogram's buckets, count and sum agree;
    // recordRequest waits meanwhile.
    std::lock_guard lock(mutex_);
    out << "# HELP kestrun_http_requests_total HTTP requests by route and status.\n"
        << "# TYPE kestrun_http_requests_total counter\n";
    // The map is sorted by route, then status, so series keep their relative order from one
    // rendering to the next.
    for (const auto& [key, count] : requests_) {
        out << "kestrun_http_requests_total{route=\"" << escapeLabel(key.first) << "\",status=\""
            << key.second << "\"} " << count << "\n";
    }
    out << "# HELP kestrun_http_request_duration_seconds Time from a complete request to its response.\n"
        << "# TYPE kestrun_http_request_duration_seconds histogram\n";
    for (const auto& [route, histogram] : latency_) {
        std::string label = "route=\"" + escapeLabel(route) + "\"";
        for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
            out << "kestrun_http_request_duration_seconds_bucket{" << label << ",le=\"" << kLatencyBuckets[i]
                << "\"} " << histogram.buckets[i] << "\n";
        }
        // The +Inf bucket must equal the count, so it is written from it; it also covers requests
        // slower than the last bound.
        out << "kestrun_http_request_duration_seconds_bucket{" << label << ",le=\"+Inf\"} " << histogram.count
            << "\n"
            << "kestrun_http_request_duration_seconds_sum{" << label << "} " << histogram.sum << "\n"
            << "kestrun_http_request_duration_seconds_count{" << label << "} " << histogram.count << "\n";
    }
    out << "# HELP kestrun_open_connections Open client connections.\n"
        << "# TYPE kestrun_open_connections gauge\n"
        << "kestrun_open_connections " << openConnections_.load() << "\n"
        << "# HELP kestrun_socket_links_live WebSocket links held by the transport.\n"
        << "# TYPE kestrun_socket_links_live gauge\n"
        << "kestrun_socket_links_live " << liveSocketLinks_.load() << "\n"
        << "# HELP kestrun_gateway_sessions_live Gateway sessions held in memory.\n"
        << "# TYPE kestrun_gateway_sessions_live gauge\n"
        << "kestrun_gateway_sessions_live " << liveGatewaySessions_.load() << "\n"
        << "# HELP kestrun_gateway_slow_readers_closed_total WebSockets closed because the client did not "
           "read.\n"
        << "# TYPE kestrun_gateway_slow_readers_closed_total counter\n"
        << "kestrun_gateway_slow_readers_closed_total " << slowReadersClosed_.load() << "\n"
        << "# HELP kestrun_database_lost_total Times the database was found away.\n"
        << "# TYPE kestrun_database_lost_total counter\n"
        << "kestrun_database_lost_total " << databaseLost_.load() << "\n"
        << "# HELP kestrun_database_recovered_total Times the database answered again after it was away.\n"
        << "# TYPE kestrun_database_recovered_total counter\n"
        << "kestrun_database_recovered_total " << databaseRecovered_.load() << "\n"
        << "# HELP kestrun_bus_lost_total Times the cluster bus found Redis away.\n"
        << "# TYPE kestrun_bus_lost_total counter\n"
        << "kestrun_bus_lost_total " << busLost_.load() << "\n"
        << "# HELP kestrun_bus_recovered_total Times the cluster bus reached Redis again and announced this "
           "node anew.\n"
        << "# TYPE kestrun_bus_recovered_total counter\n"
        << "kestrun_bus_recovered_total " << busRecovered_.load() << "\n"
        << "# HELP kestrun_bus_messages_dropped_total Messages for the other nodes dropped while Redis was "
           "away.\n"
        << "# TYPE kestrun_bus_messages_dropped_total counter\n"
        << "kestrun_bus_messages_dropped_total " << busMessagesDropped_.load() << "\n";
    return out.str();
}

}  // namespace kestrun::ops
