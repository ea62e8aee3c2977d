#pragma once

// Keep-alive connections between requests by their address, the longest waiting first: when an address
// holds all it may, one of these makes room, as a browser reopens a closed idle connection unnoticed. Owns
// the index (weak references only) and its lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrun::transport {

struct Connection;

class IdleConnections {
  public:
    // Marks the connection as waiting for its next request, or as no longer waiting.
    void waits(const std::shared_ptr<Connection>& connection, bool waits);
    // Closes the longest waiting keep-alive connection of `address`; true when there was one.
    bool makeRoom(const std::string& address);

  private:
    std::mutex mutex_;
    std::multimap<std::string, std::weak_ptr<Connection>> byAddress_;
};

}  // namespace kestrun::transport
