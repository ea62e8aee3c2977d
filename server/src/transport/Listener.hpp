#pragma once

// The accept loop: takes new connections from the bound listening socket, counts each against its
// client address, turns away an address that holds too many, and starts an HTTP session for the others.
// Out of descriptors it pauses, growing the pause while accepting keeps failing. Owns the pause; the
// socket it accepts on is the server state's.
#include "transport/AsioNames.hpp"

namespace kestrun::transport {

struct ServerState;

// Runs on the I/O context until the listening socket closes at shutdown.
awaitable<void> acceptConnections(ServerState& state);

}  // namespace kestrun::transport
