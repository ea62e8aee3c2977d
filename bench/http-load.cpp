// HTTP/1.1 load generator for the comparison benchmark: keeps a fixed number of keep-alive connections busy
// with one GET each (one request in flight per connection) for a number of seconds, on one thread, and
// prints the answered requests per second and the latency percentiles of every answer.
//   http-load <host> <port> <path> <connections> <seconds> [header line]...
// Prints one line: "requests=<n> rps=<n> p50_ms=<x> p99_ms=<x> max_ms=<x> failed=<n> bytes=<body bytes>".
#include <algorithm>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by reference between the connections without a lock, because one thread runs them and a
// coroutine gives way only at a co_await.
struct Totals {
    std::vector<double> latenciesMs;
    long failed = 0;
    std::size_t bodyBytes = 0;
};

// Takes the head without its closing blank line. The search text starts with a line break so that
// a longer name ending in the same words does not match.
std::size_t contentLength(std::string_view head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // The 17 skips the line break and the name with its colon; stoul passes over spaces and stops
    // at the line's end. A value without digits throws, which ends that connection.
    return std::stoul(lower.substr(at + 17));
}

// The request and the totals are held by reference, so both must outlive the coroutine; main keeps
// them until io.run() returns.
asio::awaitable<void> drive(tcp::endpoint endpoint, const std::string& request, Clock::time_point end,
                            Totals& totals) {
    tcp::socket socket(co_await asio::this_coro::executor);
    co_await socket.async_connect(endpoint, asio::use_awaitable);
    socket.set_option(tcp::no_delay(true));
    // Lives across requests, so bytes read beyond one answer are still there for the next.
    std::string buffer;
    std::vector<char> chunk(64 * 1024);
    // The deadline is checked between requests, so one already sent is still read to its end and
    // counted.
    while (Clock::now() < end) {
        auto started = Clock::now();
        co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            auto read = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
            buffer.append(chunk.data(), read);
        }
        std::string_view head(buffer.data(), headEnd);
        // With the blank line at 120 and a length of 500, the answer ends at 120 + 4 + 500 = 624.
        std::size_t total = headEnd + 4 + contentLength(head);
        // Read before the body, since a later append may move the buffer and leave head dangling.
        bool ok = head.starts_with("HTTP/1.1 200");
        while (buffer.size() < total) {
            auto read = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
            buffer.append(chunk.data(), read);
        }
        totals.bodyBytes = total - headEnd - 4;
        buffer.erase(0, total);
        // An answer other than 200 counts as failed and still adds its latency.
        if (!ok) ++totals.failed;
        totals.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: http-load <host> <port> <path> <connections> <seconds> [header]...\n");
        return 2;
    }
    std::string host = argv[1];
    std::string path = argv[3];
    int connections = std::stoi(argv[4]);
    double seconds = std::stod(argv[5]);
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (int i = 6; i < argc; ++i) request += std::string(argv[i]) + "\r\n";
    request += "\r\n";

    asio::io_context io(1);
    // The host must be a numeric address; make_address resolves no names and throws on one.
    tcp::endpoint endpoint(asio::ip::make_address(host), static_cast<unsigned short>(std::stoi(argv[2])));
    Totals totals;
    auto started = Clock::now();
    auto end = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < connections; ++i) {
        // An exception ends its connection for the rest of the run and adds one failure.
        asio::co_spawn(io, drive(endpoint, request, end, totals), [&](std::exception_ptr error) {
            if (!error) return;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "connection failed: %s\n", failure.what());
                ++totals.failed;
            }
        });
    }
    io.run();
    // Measured after the last answer, so the rate covers the time spent past the deadline.
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    auto& latencies = totals.latenciesMs;
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        if (latencies.empty()) return 0.0;
        // With 200 samples, p50 reads index 100 of the sorted list; the min keeps the index inside
        // it.
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<std::size_t>(p / 100 * latencies.size()))];
    };
    std::printf("requests=%zu rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f failed=%ld bytes=%zu\n",
                latencies.size(), static_cast<double>(latencies.size()) / elapsed, percentile(50),
                percentile(99), latencies.empty() ? 0.0 : latencies.back(), totals.failed, totals.bodyBytes);
    return totals.failed == 0 ? 0 : 1;
}
