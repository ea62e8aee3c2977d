#pragma once

// One plain HTTP connection, from its accept until it closes or becomes a WebSocket. It owns the TCP stream
// and the connection's place among its address's connections that have not authenticated. All of its work
// runs on its own strand, so shutdown can look at `busy` without locks.
#include <boost/beast/core/tcp_stream.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ops/AddressQuota.hpp"
#include "transport/AsioNames.hpp"

namespace kestrun::transport {

struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket socket, std::string countedAddress, ops::AddressQuota::Slot unauthenticated)
        : stream(std::move(socket)),
          address(std::move(countedAddress)),
          unauthenticatedSlot(std::move(unauthenticated)) {}
    beast::tcp_stream stream;
    bool busy = false;
    // The address it counts against, and its place among that address's connections that have not
    // authenticated; both empty behind a trusted proxy.
    std::string address;
    ops::AddressQuota::Slot unauthenticatedSlot;
    bool waitingForRequest = false;  // a keep-alive connection between requests
    // Its entry among the connections waiting for their next request; guarded by `IdleConnections`.
    std::optional<std::multimap<std::string, std::weak_ptr<Connection>>::iterator> idleEntry;
};

}  // namespace kestrun::transport
