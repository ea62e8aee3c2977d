#pragma once

// Every open connection: the plain HTTP ones and the WebSockets, under one lock. Shutdown waits for both
// to empty, and the output budget's relief picks among the WebSockets. Owns a reference to each.
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

#include "http/OutputQueue.hpp"

namespace kestrun::transport {

struct Connection;
struct SocketLink;

class OpenConnections {
  public:
    explicit OpenConnections(const http::OutputBudget& budget) : budget_(budget) {}

    void add(const std::shared_ptr<Connection>& connection);
    void remove(const std::shared_ptr<Connection>& connection);
    void add(const std::shared_ptr<SocketLink>& link);
    void remove(const std::shared_ptr<SocketLink>& link);
    bool empty();

    // At shutdown: tells every WebSocket that the server goes away, and ends every plain connection that
    // is not answering a request now.
    void closeIdleConnections();

    // Cuts the connection that holds the most unsent, unless that is the asking one: a client that reads
    // never holds much, so the cut falls on one that does not read rather than on whoever sends next. A
    // message larger than the whole budget costs nobody else their connection.
    bool relieve(const SocketLink& asking, std::size_t bytes);

  private:
    const http::OutputBudget& budget_;
    std::mutex mutex_;
    std::set<std::shared_ptr<Connection>> connections_;
    std::set<std::shared_ptr<SocketLink>> links_;
};

}  // namespace kestrun::transport
