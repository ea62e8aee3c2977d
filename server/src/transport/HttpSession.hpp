#pragma once

// One plain HTTP connection's life: reads request after request within the header, body and idle time
// limits, writes an upload's body to a spool file as it arrives, hands each request to the handler on the
// worker pool and writes its answer, until the client goes, a limit is broken, shutdown comes, or the
// connection becomes a WebSocket. Owns the connection's read buffer and, for an upload, its spool file.
#include <memory>

#include "transport/AsioNames.hpp"

namespace kestrun::transport {

struct Connection;
struct ServerState;

// Answers true when the connection became a WebSocket, which then lives on without this frame.
awaitable<bool> serveConnection(ServerState& state, std::shared_ptr<Connection> connection);

}  // namespace kestrun::transport
