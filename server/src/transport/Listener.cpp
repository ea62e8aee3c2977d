#include "transport/Listener.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>

#include "ops/AcceptPause.hpp"
#include "ops/LogThrottle.hpp"
#include "ops/Metrics.hpp"
#include "transport/BeastMessages.hpp"
#include "transport/Connection.hpp"
#include "transport/Crowding.hpp"
#include "transport/HttpSession.hpp"
#include "transport/ServerState.hpp"

namespace kestrun::transport {

namespace {

// A line that clients can cause as often as they like is written at most once per interval, with a count.
ops::LogThrottle acceptFailures;

// Turns a connection away at once, from the accept loop: a short answer if the socket takes it without
// waiting, then the end. What the client already sent is read away first, so that closing does not reset
// the connection before the answer is read.
template <class Socket>
void refuseCrowded(const ServerState& state, Socket& socket, const std::string& address) {
    if (auto count = crowdedRefusals.occurred())
        spdlog::warn(
            "refused a connection from {}: it holds {} that have not authenticated ({} refused since "
            "the last such line)",
            address, state.options.unauthenticated_per_address, *count);
    static const std::string answer = [] {
        std::string body = jsonError(kCrowded);
        return "HTTP/1.1 429 Too Many Requests\r\nServer: kestrun-server\r\nContent-Type: "
               "application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }();
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 4096> discarded;
    for (int i = 0; i < 4 && !ignored; ++i) socket.read_some(asio::buffer(discarded), ignored);
    socket.close(ignored);
}

}  // namespace

awaitable<void> acceptConnections(ServerState& state) {
    const ServerOptions& options = state.options;
    ops::AcceptPause pause;
    asio::steady_timer wait(state.io);
    for (;;) {
        auto [error, socket] = co_await state.acceptor.async_accept(asio::make_strand(state.io), kNoThrow);
        if (error) {
            if (state.stopping) co_return;
            if (auto count = acceptFailures.occurred())
                spdlog::warn("accepting a connection failed: {} ({} since the last such line)",
                             error.message(), *count);
            auto failure = ops::classifyAcceptFailure(error.value());
            if (failure == ops::AcceptFailure::ThisConnection) continue;
            // Out of descriptors: the reserve goes to the connections already open (their database
            // work, files, uploads), and new ones wait in the listen queue until it is whole again.
            if (failure == ops::AcceptFailure::OutOfResources) state.reserve.release();
            do {
                wait.expires_after(pause.next());
                co_await wait.async_wait(kNoThrow);
                if (state.stopping) co_return;
            } while (!state.reserve.refill());
            continue;
        }
        pause.succeeded();
        // Small frames go out at once instead of waiting for the client to acknowledge the previous.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto endpoint = socket.remote_endpoint(ignored);
        std::string peer = ignored ? "" : endpoint.address().to_string();
        ops::AddressQuota::Slot slot;
        std::string address;
        // A trusted proxy speaks for many clients: they are told apart by the upgrade requests it passes.
        if (!options.trusted_proxy || !options.trusted_proxy(peer)) {
            address = options.client_address ? options.client_address(peer, "") : peer;
            slot = state.unauthenticated.take(address);
            if (!slot && state.idle.makeRoom(address)) slot = state.unauthenticated.takeBeyond(address);
            if (!slot) {
                refuseCrowded(state, socket, address);
                continue;
            }
        }
        auto connection =
            std::make_shared<Connection>(std::move(socket), std::move(address), std::move(slot));
        state.connections.add(connection);
        state.metrics.connectionOpened();
        asio::co_spawn(connection->stream.get_executor(), serveConnection(state, connection),
                       [&state, connection](std::exception_ptr, bool upgraded) {
                           if (upgraded) return;  // the WebSocket counts it closed when it ends
                           state.metrics.connectionClosed();
                           state.connections.remove(connection);
                       });
    }
}

}  // namespace kestrun::transport
