#pragma once

// One WebSocket. Reads and writes run on the socket's strand; messages are handed to the session on a strand
// of the worker pool, so one connection's messages are handled in order and never on a network thread.
// The session holds the link to send through it, and the link holds the session until `onClosed` has been
// delivered; releasing it then ends that cycle. Every asynchronous operation holds the link while it runs.
// It owns the WebSocket stream, its queue of unsent messages and, until the client authenticates, its place
// among its address's connections that have not.
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "http/OutputQueue.hpp"
#include "http/WebSocket.hpp"
#include "ops/AddressQuota.hpp"
#include "transport/AsioNames.hpp"
#include "transport/OutputRelief.hpp"

namespace kestrun::ops {
class Metrics;
}

namespace kestrun::transport {

struct SocketLink : http::SocketConnection, std::enable_shared_from_this<SocketLink> {
    SocketLink(beast::tcp_stream&& stream, asio::thread_pool& workers, http::OutputLimits limits,
               http::OutputBudget& budget, const OutputRelief& outputRelief, ops::Metrics& serverMetrics);
    ~SocketLink() override;
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    websocket::stream<beast::tcp_stream> socket;
    asio::steady_timer cutOffTimer;  // on the socket's strand
    asio::strand<asio::thread_pool::executor_type> handlerStrand;
    const OutputRelief& relief;
    ops::Metrics& metrics;
    // Set before the loops start; used and released on `handlerStrand` only.
    std::shared_ptr<http::SocketSession> session;

    // Until the client authenticates: its place among its address's connections that have not, and the
    // time it has left. Used on the socket's strand.
    ops::AddressQuota::Slot unauthenticatedSlot;
    asio::steady_timer authDeadline{socket.get_executor()};
    bool signedIn = false;

    void authenticated() override;

    // On the socket's strand, once the WebSocket is open. A client that does not answer the closing
    // handshake is not waited for long: holding it open is what it may be after.
    void awaitAuthentication(std::chrono::milliseconds timeout);

    using Text = http::OutputQueue::Text;
    using Messages = std::vector<Text>;

    mutable std::mutex mutex;
    http::OutputQueue queue;  // waiting for the writer, which takes them all at once, and taken unwritten
    bool writerIdle = false;  // no write under way: the next message has to start one
    bool closing = false;
    http::SocketClose closeWith;   // what the closing handshake tells the client
    bool dropped = false;          // reset, with no closing handshake
    std::atomic<bool> cut{false};  // closed for holding too much unsent
    std::size_t unsentBytes() const { return queue.bytes(); }

    bool send(Text text) override { return enqueue(std::move(text), false); }
    bool sendLatest(Text text) override { return enqueue(std::move(text), true); }
    bool latestUnsent() const override;

    bool enqueue(const Text& text, bool latest);

    // Ends a connection that holds too much unsent: what waits is dropped at once, the message being written
    // may still reach the client, followed by the closing handshake that tells it why; a client that does
    // not take them within the grace time is reset.
    void cutOff(bool forTotal);

    void close(const http::SocketClose& why) override;

    bool closeWakesWriter(const http::SocketClose* why = nullptr);

    // On the socket's strand: drops the connection at once. A write stuck behind a client that does not read
    // and the pending read end with an error; a zero linger time makes the kernel discard what it still
    // holds for the client instead of trying to deliver it.
    void reset();

    // On `handlerStrand`: the session's last call, after which the link lets go of it.
    void deliverClosed();

    // On the socket's strand: gives up the messages the writer took from `from` on.
    void dropTaken(std::size_t from);

    // On the socket's strand: writes the queued messages one after the other, taking what is queued in one
    // go, so that a burst costs one lock and no wake-up per message. Stops when the queue is empty (the next
    // `send` starts it again) and ends the connection once it is closing.
    void writeNext();

    // On the socket's strand, once nothing more will be written: a closing handshake unless the connection
    // is dropped or broken, then the socket is closed, which also ends the read loop.
    void finishWriting();

    // Used on the socket's strand only.
    Messages batch;
    std::size_t written = 0;

    static awaitable<void> readLoop(std::shared_ptr<SocketLink> self);
};

}  // namespace kestrun::transport
