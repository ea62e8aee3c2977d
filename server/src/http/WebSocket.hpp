#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/Message.hpp"

// Plain WebSocket values between the transport layer and the gateway: text messages in, shared frames out.
namespace kestrun::http {

// How the server ends a WebSocket: the close code and a short reason (at most 123 bytes) for the client.
struct SocketClose {
    std::uint16_t code = 1000;  // a normal end
    std::string reason;
};

// One open WebSocket, implemented by the transport layer. Thread-safe.
class SocketConnection {
  public:
    virtual ~SocketConnection() = default;
    // Queues one text message without waiting. A connection whose queue is full is closed: a client that does
    // not read must not make the server buffer without end. Returns false when the message was not queued.
    virtual bool send(std::shared_ptr<const std::string> text) = 0;
    // Ends the connection after what is queued; the first close's code and reason are the ones sent.
    virtual void close(const SocketClose& why) = 0;
    // The client has proven who it is. Until then the connection counts against its address's bound of
    // connections that are not signed in, and it is closed when it takes longer than the server allows.
    virtual void authenticated() = 0;
};

// What happens on one connection, implemented by the gateway. The transport calls it on worker threads,
// one call at a time per connection, in arrival order; `onClosed` is the last call.
class SocketSession {
  public:
    virtual ~SocketSession() = default;
    virtual void onMessage(const std::string& text) = 0;
    virtual void onClosed() = 0;
};

// Decides on an upgrade request: a session to accept it, or null to refuse it with 403.
using SocketAcceptor =
    std::function<std::shared_ptr<SocketSession>(const Request& upgrade, std::shared_ptr<SocketConnection>)>;

}  // namespace kestrun::http
