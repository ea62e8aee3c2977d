/*
 * Opens the listening socket, runs the I/O loop on several threads and winds everything down on a
 * signal. `bind` has to succeed before `run`, which starts two coroutines on the shared state: one
 * accepts connections, the other waits for the signal. `run` blocks until that second coroutine
 * stops the loop.
 */
#include "transport/HttpServer.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "transport/Listener.hpp"
#include "transport/ServerState.hpp"

namespace kestrun::transport {

// Deriving from the state lets free coroutines take a plain `ServerState&` while the header only
// names `Impl`.
struct HttpServer::Impl : ServerState {
    using ServerState::ServerState;
};

namespace {

awaitable<void> waitForStop(ServerState& state) {
    auto [error, signal] = co_await state.signals.async_wait(kNoThrow);
    if (error) co_return;
    spdlog::info("signal {} received, shutting down", signal);
    // Set before anything is closed: connection loops test it before reading another request and
    // when deciding on keep-alive, so a busy connection ends after its current answer.
    state.stopping = true;
    beast::error_code ignored;
    state.acceptor.close(ignored);
    state.connections.closeIdleConnections();
    asio::steady_timer timer(state.io);
    auto deadline = std::chrono::steady_clock::now() + state.options.shutdown_grace;
    // Looks every 20 ms whether the last connection has gone, so shutdown ends early when it can
    // and at the grace period otherwise.
    while (std::chrono::steady_clock::now() < deadline) {
        if (state.connections.empty()) break;
        timer.expires_after(std::chrono::milliseconds(20));
        co_await timer.async_wait(kNoThrow);
    }
    state.io.stop();
}

}  // namespace

HttpServer::HttpServer(ServerOptions options, RequestHandler handler, http::SocketAcceptor sockets,
                       ops::Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(sockets), metrics)) {}

// Defined here because destroying the `unique_ptr` needs the complete `Impl`.
HttpServer::~HttpServer() = default;

void HttpServer::bind() {
    beast::error_code error;
    auto address = asio::ip::make_address(impl_->options.host, error);
    if (error) throw std::runtime_error("cannot listen on '" + impl_->options.host + "': not an IP address");
    tcp::endpoint endpoint{address, impl_->options.port};
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint, error);
    if (error) {
        throw std::runtime_error("cannot listen on " + impl_->options.host + ":" +
                                 std::to_string(impl_->options.port) + ": " + error.message());
    }
    acceptor.listen(asio::socket_base::max_listen_connections);
}

void HttpServer::run() {
    asio::co_spawn(impl_->io, acceptConnections(*impl_), asio::detached);
    asio::co_spawn(impl_->io, waitForStop(*impl_), asio::detached);
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread runs the loop too: with `io_threads` 4, three are
    // started.
    for (unsigned i = 1; i < impl_->options.io_threads; ++i)
        threads.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& thread : threads) thread.join();
    // Joined last, when no I/O thread is left to hand the workers more requests.
    impl_->workers.join();
}

}  // namespace kestrun::transport
