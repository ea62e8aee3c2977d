/*
 * Turns an HTTP upgrade request into a running WebSocket. `startSocket` moves the connection's
 * stream and quota slot into a new link and spawns `upgrade` on that stream's executor. `upgrade`
 * makes sure the client has a slot, asks the gateway for a session on the worker pool, then either
 * refuses over plain HTTP or does the handshake and runs the read loop. The link is listed among
 * the connections only from a successful handshake until that loop has ended.
 */
#include "transport/SocketUpgrade.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include "ops/Metrics.hpp"
#include "transport/BeastMessages.hpp"
#include "transport/Connection.hpp"
#include "transport/Crowding.hpp"
#include "transport/ServerState.hpp"
#include "transport/SocketLink.hpp"

namespace kestrun::transport {

namespace {

// By value: this runs on the worker pool, after the caller's frame has moved on.
awaitable<std::shared_ptr<http::SocketSession>> acceptSocket(ServerState& state, http::Request upgrade,
                                                             std::shared_ptr<SocketLink> link) {
    // An empty result is a refusal: `upgrade` then answers 403.
    co_return state.sockets(upgrade, std::move(link));
}

// Hands the connection to the gateway when it accepts the upgrade; answers 403 otherwise.
awaitable<void> upgrade(ServerState& state, std::shared_ptr<SocketLink> link,
                        bhttp::request<bhttp::string_body> request, std::string remote) {
    const ServerOptions& options = state.options;
    http::Request plain = plainHeader(request, remote, options.client_address);
    // Through a trusted proxy it is counted only now, by the client address the proxy names.
    bool crowded = false;
    // A slot moved over by `startSocket` already counts this client; taking another would count it
    // twice.
    if (!link->unauthenticatedSlot) {
        link->unauthenticatedSlot = state.unauthenticated.take(plain.remote_address);
        crowded = !link->unauthenticatedSlot;
    }
    if (crowded) {
        if (auto count = crowdedRefusals.occurred())
            spdlog::warn(
                "refused a WebSocket from {}: it holds {} that have not authenticated ({} refused "
                "since the last such line)",
                plain.remote_address, options.unauthenticated_per_address, *count);
    } else {
        // Skipped when crowded, so `session` stays null and the refusal below serves both cases.
        link->session = co_await asio::co_spawn(state.workers, acceptSocket(state, std::move(plain), link),
                                                use_awaitable);
    }
    if (!link->session) {
        http::Response refusal;
        refusal.status = crowded ? 429 : 403;
        refusal.body = jsonError(crowded ? kCrowded : "Verbindung abgelehnt");
        auto response = toBeastResponse(std::move(refusal), request.version(), false);
        // The WebSocket is not open yet, so the answer goes out on the TCP stream beneath it.
        co_await bhttp::async_write(beast::get_lowest_layer(link->socket), response, kNoThrow);
        co_return;
    }
    // The WebSocket stream brings its own timeouts, set next; the TCP stream's timer would
    // interfere with them.
    beast::get_lowest_layer(link->socket).expires_never();
    link->socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    link->socket.read_message_max(options.max_socket_message_bytes);
    auto [error] = co_await link->socket.async_accept(request, asio::as_tuple(use_awaitable));
    request = {};  // its header fields would otherwise stay as long as the socket
    remote = {};
    if (error) {
        // The session may be released on `handlerStrand` only, and without this call it and the
        // link would keep each other alive.
        asio::post(link->handlerStrand, [link] { link->deliverClosed(); });
        co_return;
    }
    state.connections.add(link);
    link->awaitAuthentication(options.auth_timeout);
    // `writerIdle` starts out false, so messages queued before the handshake wait for this first
    // call.
    link->writeNext();
    co_await SocketLink::readLoop(link);
    state.connections.remove(link);
}

}  // namespace

bool asksForSocket(const ServerState& state, const bhttp::request<bhttp::string_body>& request) {
    // The target is compared whole: the path followed by a query string does not match.
    return websocket::is_upgrade(request) && request.target() == state.options.websocket_path &&
           state.sockets;
}

void startSocket(ServerState& state, const std::shared_ptr<Connection>& connection,
                 bhttp::request<bhttp::string_body>&& request, std::string&& remote) {
    const ServerOptions& options = state.options;
    auto link = std::make_shared<SocketLink>(
        std::move(connection->stream), state.workers,
        http::OutputLimits{options.max_queued_socket_messages, options.max_unsent_socket_bytes},
        state.outputBudget, state.outputRelief, state.metrics);
    link->unauthenticatedSlot = std::move(connection->unauthenticatedSlot);
    state.connections.remove(connection);
    // Fetched first, because `link` is moved from in the call below and arguments have no fixed
    // order of evaluation.
    auto executor = link->socket.get_executor();
    // The handler also runs when the coroutine ends with an exception, so the connection is
    // counted as closed either way.
    asio::co_spawn(executor, upgrade(state, std::move(link), std::move(request), std::move(remote)),
                   [&state](std::exception_ptr) { state.metrics.connectionClosed(); });
}

}  // namespace kestrun::transport
