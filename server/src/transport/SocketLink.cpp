/*
 * Runs one WebSocket: incoming text goes to the session on a worker strand, outgoing messages pass
 * through a bounded queue to a single writer on the socket's executor. enqueue(), close() and
 * cutOff() change the queue and the closing state under the mutex, then post writeNext() if they
 * found the writer idle. The writer moves waiting messages into batch and sends them one at a
 * time. Once the link is closing and nothing waits, finishWriting() ends the connection; the end
 * of readLoop() leads there too.
 */
#include "transport/SocketLink.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <utility>

#include "ops/LogThrottle.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::transport {

namespace {

// How long a client that was told to close is waited for before its connection is dropped.
constexpr std::chrono::seconds kCloseGrace{2};
// How long a connection cut for not reading has to take the message under way and the closing handshake.
constexpr std::chrono::seconds kCutOffGrace{3};
// Connections cut to make room for one message before the sender is cut instead.
constexpr int kReliefAttempts = 3;

const http::SocketClose kNotAuthenticated{
    1008, "Keine Anmeldung in der erlaubten Zeit. Die Verbindung wurde getrennt."};
const http::SocketClose kSlowReader{1008, "Die Verbindung liest zu langsam und wurde getrennt."};

// Lines that clients can cause as often as they like are written at most once per interval, with a count.
ops::LogThrottle authTimeouts;
ops::LogThrottle slowReaders;

}  // namespace

SocketLink::SocketLink(beast::tcp_stream&& stream, asio::thread_pool& workers, http::OutputLimits limits,
                       http::OutputBudget& budget, const OutputRelief& outputRelief,
                       ops::Metrics& serverMetrics)
    : socket(std::move(stream)),
      cutOffTimer(socket.get_executor()),
      handlerStrand(asio::make_strand(workers)),
      relief(outputRelief),
      metrics(serverMetrics),
      queue(limits, budget) {
    metrics.socketLinkCreated();
}

SocketLink::~SocketLink() { metrics.socketLinkDestroyed(); }

void SocketLink::authenticated() {
    // Posted so that the flag, the slot and the timer change on the socket's executor, whatever
    // thread the caller is on.
    asio::post(socket.get_executor(), [self = shared_from_this()] {
        self->signedIn = true;
        self->unauthenticatedSlot.release();
        self->authDeadline.cancel();
    });
}

void SocketLink::awaitAuthentication(std::chrono::milliseconds timeout) {
    authDeadline.expires_after(timeout);
    authDeadline.async_wait([self = shared_from_this()](beast::error_code error) {
        // Cancelling cannot take back a handler that is already queued, so signedIn catches a
        // login that arrived just as the time ran out.
        if (error || self->signedIn) return;
        if (auto count = authTimeouts.occurred())
            spdlog::info("closed {} WebSocket(s) that did not authenticate in time since the last such line",
                         *count);
        self->unauthenticatedSlot.release();
        self->close(kNotAuthenticated);
        // The same timer now bounds the closing: with a timeout of 10 seconds, the close is asked
        // for at 10 and the connection reset at 12, unless readLoop() ends first and cancels it.
        self->authDeadline.expires_after(kCloseGrace);
        self->authDeadline.async_wait([self](beast::error_code graceError) {
            if (!graceError) self->reset();
        });
    });
}

bool SocketLink::latestUnsent() const {
    std::lock_guard lock(mutex);
    return queue.latestUnsent();
}

// False means the message was not taken, because the link is closing or has just been cut. Relief
// is asked for on attempts 0, 1 and 2; if the fourth push still exceeds the total, this link is
// cut itself.
bool SocketLink::enqueue(const Text& text, bool latest) {
    for (int attempt = 0;; ++attempt) {
        http::OutputQueue::Verdict verdict{};
        bool wakeWriter = false;
        {
            std::lock_guard lock(mutex);
            if (closing) return false;
            verdict = latest ? queue.pushLatest(text) : queue.push(text);
            // Whoever turns writerIdle from true to false owes one writeNext(). The exchange under
            // the lock keeps two senders from starting two writes at once, which the stream does
            // not allow.
            if (verdict == http::OutputQueue::Verdict::Queued) wakeWriter = std::exchange(writerIdle, false);
        }
        if (verdict == http::OutputQueue::Verdict::Queued) {
            if (wakeWriter)
                asio::post(socket.get_executor(), [self = shared_from_this()] { self->writeNext(); });
            return true;
        }
        // Others may hold the most; each cut frees what waits there at once.
        if (verdict == http::OutputQueue::Verdict::OverTotal && attempt < kReliefAttempts &&
            relief(*this, text->size()))
            continue;
        cutOff(verdict == http::OutputQueue::Verdict::OverTotal);
        return false;
    }
}

void SocketLink::cutOff(bool forTotal) {
    Messages discarded;  // freed after the lock is released
    std::size_t held = 0;
    bool wakeWriter = false;
    {
        std::lock_guard lock(mutex);
        // Only the first cut goes on; a second would log again and restart the grace time.
        if (cut.exchange(true)) return;
        held = queue.bytes();
        if (!closing) closeWith = kSlowReader;
        closing = true;
        discarded = queue.dropWaiting();
        wakeWriter = std::exchange(writerIdle, false);
    }
    if (auto count = slowReaders.occurred())
        spdlog::warn(
            "closing a WebSocket whose client does not read ({} bytes unsent{}; {} since the last such "
            "line)",
            held, forTotal ? ", the most of all connections" : "", *count);
    metrics.slowReaderClosed();
    asio::post(socket.get_executor(), [self = shared_from_this(), wakeWriter] {
        // The message at written may still be read by async_write, so only those after it go. With
        // five in batch and written at 2, messages 3 and 4 are dropped and batch shrinks to three.
        self->dropTaken(self->written + 1);
        self->cutOffTimer.expires_after(kCutOffGrace);
        // A weak reference, so that the pending timer does not keep a finished link alive.
        self->cutOffTimer.async_wait([weak = self->weak_from_this()](beast::error_code error) {
            if (auto link = weak.lock(); link && !error) link->reset();
        });
        if (wakeWriter) self->writeNext();
    });
}

void SocketLink::close(const http::SocketClose& why) {
    if (closeWakesWriter(&why))
        asio::post(socket.get_executor(), [self = shared_from_this()] { self->writeNext(); });
}

// The first reason given stays, and a null one sets closing without touching it. True obliges the
// caller to run writeNext(), since an idle writer does not notice the flag by itself.
bool SocketLink::closeWakesWriter(const http::SocketClose* why) {
    std::lock_guard lock(mutex);
    if (why != nullptr && !closing) closeWith = *why;
    closing = true;
    return std::exchange(writerIdle, false);
}

// Must run on the socket's executor, as it closes the stream and calls writeNext() directly.
void SocketLink::reset() {
    {
        std::lock_guard lock(mutex);
        dropped = true;
    }
    beast::error_code ignored;
    auto& stream = beast::get_lowest_layer(socket);
    // Zero linger makes the close discard unsent data and reset the connection instead of
    // delivering the rest.
    stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    stream.close();
    if (closeWakesWriter()) writeNext();
}

void SocketLink::deliverClosed() {
    // Moving the session out leaves it null, so onClosed() is called at most once and a message
    // handled afterwards finds no session.
    if (auto finished = std::move(session)) finished->onClosed();
}

// Messages in batch have left the waiting queue, so dropWaiting() no longer reaches them; each is
// reported finished once, here or after its write.
void SocketLink::dropTaken(std::size_t from) {
    if (from >= batch.size()) return;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = from; i < batch.size(); ++i) queue.finished(*batch[i]);
    }
    batch.resize(from);
}

void SocketLink::writeNext() {
    if (written == batch.size()) {
        batch.clear();
        written = 0;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            // Looked at before closing, so that what was queued before an ordinary close() still
            // goes out.
            if (queue.waiting()) {
                queue.takeAll(batch);
            } else if (closing) {
                stop = true;
            } else {
                // Set under the lock that found the queue empty: a push comes either before this
                // and is taken, or after it and sees the idle writer.
                writerIdle = true;
            }
        }
        if (stop) {
            finishWriting();
            return;
        }
        if (batch.empty()) {
            batch.shrink_to_fit();  // an idle socket keeps no room for a burst it once had
            return;
        }
    }
    socket.text(true);
    socket.async_write(asio::buffer(*batch[written]),
                       [self = shared_from_this()](beast::error_code error, std::size_t) {
                           {
                               std::lock_guard lock(self->mutex);
                               self->queue.finished(*self->batch[self->written]);
                           }
                           self->batch[self->written++].reset();
                           if (error) {
                               self->dropTaken(self->written);
                               self->batch.clear();
                               self->written = 0;
                               self->finishWriting();
                               return;
                           }
                           self->writeNext();
                       });
}

void SocketLink::finishWriting() {
    bool graceful = false;
    websocket::close_reason reason;
    Messages discarded;
    {
        std::lock_guard lock(mutex);
        closing = true;
        // Keeps a later close() or reset() from waking the writer and closing a second time.
        writerIdle = false;
        discarded = queue.dropWaiting();
        graceful = !dropped;
        reason =
            websocket::close_reason(static_cast<websocket::close_code>(closeWith.code), closeWith.reason);
    }
    auto closeSocket = [self = shared_from_this()](beast::error_code = {}) {
        beast::error_code ignored;
        self->cutOffTimer.cancel();
        beast::get_lowest_layer(self->socket).socket().close(ignored);
    };
    // After reset() the closing handshake is skipped. Otherwise a running cutOffTimer goes on
    // through the handshake and can still end it by reset().
    if (graceful && socket.is_open())
        socket.async_close(reason, closeSocket);
    else
        closeSocket();
}

// Takes the link by value, so the coroutine holds it until the loop has ended.
awaitable<void> SocketLink::readLoop(std::shared_ptr<SocketLink> self) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [error, bytes] = co_await self->socket.async_read(buffer, kNoThrow);
        if (error) break;
        if (self->socket.got_text()) {
            // The text is copied out because buffer is emptied for the next read while the handler
            // may still wait its turn on the strand.
            asio::post(self->handlerStrand, [self, text = beast::buffers_to_string(buffer.data())] {
                if (self->session) self->session->onMessage(text);
            });
        }
        buffer.consume(buffer.size());
        buffer.shrink_to_fit();  // most sockets are idle most of the time: no buffer while waiting
    }
    self->close(http::SocketClose{});
    self->unauthenticatedSlot.release();
    self->authDeadline.cancel();  // nothing is left to wait for, and the link need not wait with it
    // Goes through the same strand as the messages, so onClosed() comes after those read before
    // it.
    asio::post(self->handlerStrand, [self] { self->deliverClosed(); });
}

}  // namespace kestrun::transport
