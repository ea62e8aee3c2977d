/*
 * Indexes waiting connections by address. A connection enters and leaves through waits(), which
 * stores its multimap position in the connection itself; makeRoom() takes out the oldest entry and
 * then cancels that socket on the connection's own executor.
 */
#include "transport/IdleConnections.hpp"

#include <boost/asio/post.hpp>

#include "transport/Connection.hpp"

namespace kestrun::transport {

void IdleConnections::waits(const std::shared_ptr<Connection>& connection, bool waits) {
    connection->waitingForRequest = waits;
    if (connection->address.empty()) return;
    std::lock_guard lock(mutex_);
    if (waits) {
        connection->idleEntry = byAddress_.emplace(connection->address, connection);
    } else if (connection->idleEntry) {
        byAddress_.erase(*connection->idleEntry);
        connection->idleEntry.reset();
    }
}

bool IdleConnections::makeRoom(const std::string& address) {
    std::shared_ptr<Connection> idle;
    {
        std::lock_guard lock(mutex_);
        auto entry = byAddress_.lower_bound(address);  // equal keys keep the order they came in
        if (entry == byAddress_.end() || entry->first != address) return false;
        idle = entry->second.lock();
        // Cleared under the same lock as the erase, or the connection's next waits(false) would
        // erase through a dead iterator.
        if (idle) idle->idleEntry.reset();
        byAddress_.erase(entry);
    }
    if (!idle) return false;
    // Only while it still waits: a request that began meanwhile is answered.
    asio::post(idle->stream.get_executor(), [idle] {
        if (idle->waitingForRequest) idle->stream.socket().cancel();
    });
    return true;
}

}  // namespace kestrun::transport
