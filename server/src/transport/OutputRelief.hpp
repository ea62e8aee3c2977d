#pragma once

// The hook through which a WebSocket asks for room in the output budget all connections share, kept apart
// from `SocketLink` so that the server's state can hold it without the WebSocket headers.
#include <cstddef>
#include <functional>

namespace kestrun::transport {

struct SocketLink;

// Asked when a message of `bytes` would make all connections together hold more than their budget: cuts
// another connection to make room and answers true, or answers false when the asking one is the one to cut.
using OutputRelief = std::function<bool(const SocketLink& asking, std::size_t bytes)>;

}  // namespace kestrun::transport
