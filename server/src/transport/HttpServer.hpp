#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/Message.hpp"
#include "http/WebSocket.hpp"

namespace kestrun::ops {
class Metrics;
}

namespace kestrun::transport {

// The client's address from the peer's address and the request's X-Forwarded-For entries (several header
// lines joined by commas). Must not throw.
using ClientAddressOf = std::function<std::string(const std::string& peer, const std::string& forwardedFor)>;

// Called on a worker thread with an upload's head (no body yet): the refusal, or nothing to receive the body.
// Must not throw.
using UploadScreen = std::function<std::optional<http::Response>(const http::Request&)>;

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;
    unsigned io_threads = 1;
    unsigned worker_threads = 4;
    std::size_t max_body_bytes = 1024 * 1024;
    // Bodies of requests to these paths (an entry ending in "/" covers every path below it) are written to a
    // file in `spool_folder` while they arrive, up to `max_upload_bytes`, and never held in memory whole.
    std::vector<std::string> upload_paths;
    std::filesystem::path spool_folder;
    std::uint64_t max_upload_bytes = 25 * 1024 * 1024;
    UploadScreen screen_upload;      // none: every upload is received
    ClientAddressOf client_address;  // none: the peer's address
    std::size_t max_header_bytes = 16 * 1024;
    // A keep-alive connection may wait this long for its next request.
    std::chrono::seconds idle_timeout{60};
    // A request's header must be complete this long after a new connection opened, or after the first byte
    // of a later request on a keep-alive connection arrived.
    std::chrono::milliseconds header_timeout{10000};
    // An upgraded WebSocket whose client has not authenticated within this time is closed.
    std::chrono::milliseconds auth_timeout{10000};
    // Connections one client address may hold that have not authenticated (a plain HTTP connection never
    // does); 0: no bound. Counted by peer address when the connection opens, and, behind a trusted proxy,
    // by the client address the proxy names once an upgrade request tells it.
    std::size_t unauthenticated_per_address = 64;
    // Whether a peer is a reverse proxy that speaks for many clients; none: no peer is.
    std::function<bool(const std::string& peer)> trusted_proxy;
    // Descriptors kept free for the work of open connections when new ones would take them all.
    std::size_t descriptor_reserve = 16;
    std::chrono::seconds shutdown_grace{10};
    std::string websocket_path = "/ws";
    std::size_t max_socket_message_bytes = 64 * 1024;
    std::size_t max_queued_socket_messages = 1024;  // per connection; more and the connection is closed
};

// Called on a worker thread for every complete request; must not throw.
using RequestHandler = std::function<http::Response(const http::Request&)>;

// HTTP/1.1 with keep-alive, and WebSocket upgrades at one path. Runs until SIGINT or SIGTERM, then stops
// accepting, lets requests in flight finish (up to the grace period), closes the remaining connections and
// returns.
class HttpServer {
  public:
    HttpServer(ServerOptions options, RequestHandler handler, http::SocketAcceptor sockets,
               ops::Metrics& metrics);
    ~HttpServer();

    // Binds the listening socket; throws std::runtime_error when that fails.
    void bind();
    // Serves until a stop signal arrives.
    void run();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrun::transport
