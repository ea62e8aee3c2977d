/*
 * Keeps plain connections and WebSocket links in two sets, which callers fill and empty through
 * add() and remove(). closeIdleConnections() and relieve() pick from the sets under the lock; the
 * closing itself is posted to each connection's own executor.
 */
#include "transport/OpenConnections.hpp"

#include <boost/asio/post.hpp>

#include "transport/Connection.hpp"
#include "transport/SocketLink.hpp"

namespace kestrun::transport {

void OpenConnections::add(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    connections_.insert(connection);
}

void OpenConnections::remove(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
}

void OpenConnections::add(const std::shared_ptr<SocketLink>& link) {
    std::lock_guard lock(mutex_);
    links_.insert(link);
}

void OpenConnections::remove(const std::shared_ptr<SocketLink>& link) {
    std::lock_guard lock(mutex_);
    links_.erase(link);
}

bool OpenConnections::empty() {
    std::lock_guard lock(mutex_);
    return connections_.empty() && links_.empty();
}

void OpenConnections::closeIdleConnections() {
    std::lock_guard lock(mutex_);
    for (const auto& link : links_) link->close(http::SocketClose{1001, ""});
    for (const auto& connection : connections_) {
        asio::post(connection->stream.get_executor(), [connection] {
            // Checked on the connection's executor, so a request that began before this ran still
            // gets its answer.
            if (!connection->busy) connection->stream.socket().cancel();
        });
    }
}

bool OpenConnections::relieve(const SocketLink& asking, std::size_t bytes) {
    if (bytes > budget_.limit()) return false;
    std::shared_ptr<SocketLink> most;
    {
        std::lock_guard lock(mutex_);
        for (const auto& link : links_) {
            if (!link->cut && (!most || link->unsentBytes() > most->unsentBytes())) most = link;
        }
    }
    // A tie goes against the asking link: if it holds 300 bytes and the largest other holds 300,
    // the answer is false; at 301 the other one is cut.
    if (!most || most.get() == &asking || most->unsentBytes() <= asking.unsentBytes()) return false;
    most->cutOff(true);
    return true;
}

}  // namespace kestrun::transport
