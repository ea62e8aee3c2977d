#pragma once

// The way from an HTTP request to an open WebSocket: whether a request asks for one, the count of the
// client's connections that have not authenticated (behind a trusted proxy, by the address the proxy
// names), the gateway's consent, the handshake, and the link's life until its read loop ends. Owns
// nothing once the link is handed over; the link owns itself.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <string>

#include "transport/AsioNames.hpp"

namespace kestrun::transport {

struct Connection;
struct ServerState;

// Whether `request` is a WebSocket upgrade at the gateway's path, and there is a gateway to take it.
bool asksForSocket(const ServerState& state, const bhttp::request<bhttp::string_body>& request);

// Takes the connection's stream and its place among its address's unauthenticated connections into a new
// link, and upgrades it on a coroutine of its own, so that nothing of the HTTP session's buffers, nor the
// connection's emptied stream, stays with the socket.
void startSocket(ServerState& state, const std::shared_ptr<Connection>& connection,
                 bhttp::request<bhttp::string_body>&& request, std::string&& remote);

}  // namespace kestrun::transport
