#include "transport/HttpServer.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "media/TempFile.hpp"
#include "media/UploadLimit.hpp"
#include "ops/AcceptPause.hpp"
#include "ops/AddressQuota.hpp"
#include "ops/DescriptorLimit.hpp"
#include "ops/LogThrottle.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

namespace {

constexpr std::chrono::seconds kDrainTime{5};
constexpr std::size_t kFirstRead = 1024;  // what a keep-alive connection reads while it waits
// How long a client that was told to close is waited for before its connection is dropped.
constexpr std::chrono::seconds kCloseGrace{2};

const http::SocketClose kNotAuthenticated{
    1008, "Keine Anmeldung in der erlaubten Zeit. Die Verbindung wurde getrennt."};
const char* const kCrowded =
    "Zu viele Verbindungen von deiner Adresse, die noch nicht angemeldet sind. Bitte versuche es später noch "
    "einmal.";

// Lines that clients can cause as often as they like are written at most once per interval, with a count.
ops::LogThrottle acceptFailures;
ops::LogThrottle crowdedRefusals;
ops::LogThrottle authTimeouts;
ops::LogThrottle slowReaders;
ops::LogThrottle fileFailures;
ops::LogThrottle spoolFailures;
// Room for the boundaries and part headers of an upload body beside its file.
constexpr std::uint64_t kUploadFramingBytes = 64 * 1024;

std::string jsonError(const std::string& message) { return "{\"error\":\"" + message + "\"}"; }

// The request line and header fields; the body is the caller's to fill in. `remote_address` is the client's
// as `clientAddress` finds it behind proxies.
template <class Body>
http::Request plainHeader(const bhttp::request<Body>& request, const std::string& remote,
                          const ClientAddressOf& clientAddress) {
    http::Request plain;
    plain.method = std::string(request.method_string());
    std::string target(request.target());
    auto question = target.find('?');
    plain.path = target.substr(0, question);
    if (question != std::string::npos) plain.query = target.substr(question + 1);
    for (const auto& field : request) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        std::string& value = plain.headers[name];
        // Each proxy may add a line of its own; they read as one list.
        if (name == "x-forwarded-for" && !value.empty())
            value += ",";
        else
            value.clear();
        value += std::string(field.value());
    }
    plain.remote_address = clientAddress ? clientAddress(remote, plain.header("x-forwarded-for")) : remote;
    return plain;
}

template <class Body>
void copyHeader(http::Response& plain, bhttp::response<Body>& response, bool keepAlive) {
    response.set(bhttp::field::server, "kestrun-server");
    if (!plain.content_type.empty()) response.set(bhttp::field::content_type, plain.content_type);
    for (auto& [name, value] : plain.headers) response.insert(name, value);
    response.keep_alive(keepAlive);
}

bhttp::response<bhttp::string_body> toBeastResponse(http::Response&& plain, unsigned version,
                                                    bool keepAlive) {
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(plain.status), version};
    copyHeader(plain, response, keepAlive);
    response.body() = std::move(plain.body);
    response.prepare_payload();
    return response;
}

// A slice of a file as a response body, read piece by piece while it is written.
struct FileSliceBody {
    struct value_type {
        beast::file file;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    static std::uint64_t size(const value_type& body) { return body.length; }

    class writer {
      public:
        using const_buffers_type = asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(beast::error_code& error) {
            body_.file.seek(body_.offset, error);
            remaining_ = body_.length;
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& error) {
            auto amount = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
            error = {};
            if (amount == 0) return boost::none;
            std::size_t read = body_.file.read(buffer_.data(), amount, error);
            if (error) return boost::none;
            if (read == 0) {
                error = bhttp::error::short_read;
                return boost::none;
            }
            remaining_ -= read;
            return std::make_pair(const_buffers_type(buffer_.data(), read), remaining_ > 0);
        }

      private:
        value_type& body_;
        std::uint64_t remaining_ = 0;
        std::array<char, 64 * 1024> buffer_;
    };
};

}  // namespace

// One connection. All of its work runs on its own strand, so shutdown can look at `busy` without locks.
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
    // Its entry among the connections waiting for their next request; guarded by the server's `idleMutex`.
    std::optional<std::multimap<std::string, std::weak_ptr<Connection>>::iterator> idleEntry;
};

// One WebSocket. Reads and writes run on the socket's strand; messages are handed to the session on a strand
// of the worker pool, so one connection's messages are handled in order and never on a network thread.
// The session holds the link to send through it, and the link holds the session until `onClosed` has been
// delivered; releasing it then ends that cycle. Every asynchronous operation holds the link while it runs.
struct SocketLink : http::SocketConnection, std::enable_shared_from_this<SocketLink> {
    SocketLink(beast::tcp_stream&& stream, asio::thread_pool& workers, std::size_t queueLimit,
               ops::Metrics& serverMetrics)
        : socket(std::move(stream)),
          handlerStrand(asio::make_strand(workers)),
          maxQueued(queueLimit),
          metrics(serverMetrics) {
        metrics.socketLinkCreated();
    }
    ~SocketLink() override { metrics.socketLinkDestroyed(); }
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    websocket::stream<beast::tcp_stream> socket;
    asio::strand<asio::thread_pool::executor_type> handlerStrand;
    std::size_t maxQueued;
    ops::Metrics& metrics;
    // Set before the loops start; used and released on `handlerStrand` only.
    std::shared_ptr<http::SocketSession> session;

    // Until the client authenticates: its place among its address's connections that have not, and the
    // time it has left. Used on the socket's strand.
    ops::AddressQuota::Slot unauthenticatedSlot;
    asio::steady_timer authDeadline{socket.get_executor()};
    bool signedIn = false;

    void authenticated() override {
        asio::post(socket.get_executor(), [self = shared_from_this()] {
            self->signedIn = true;
            self->unauthenticatedSlot.release();
            self->authDeadline.cancel();
        });
    }

    // On the socket's strand, once the WebSocket is open. A client that does not answer the closing
    // handshake is not waited for long: holding it open is what it may be after.
    void awaitAuthentication(std::chrono::milliseconds timeout) {
        authDeadline.expires_after(timeout);
        authDeadline.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error || self->signedIn) return;
            if (auto count = authTimeouts.occurred())
                spdlog::info(
                    "closed {} WebSocket(s) that did not authenticate in time since the last such line",
                    *count);
            self->unauthenticatedSlot.release();
            self->close(kNotAuthenticated);
            self->authDeadline.expires_after(kCloseGrace);
            self->authDeadline.async_wait([self](beast::error_code graceError) {
                if (!graceError) self->reset();
            });
        });
    }

    using Messages = std::vector<std::shared_ptr<const std::string>>;

    std::mutex mutex;
    Messages queue;                      // waiting for the writer, which takes them all at once
    std::atomic<std::size_t> unsent{0};  // queued or taken by the writer and not yet written
    bool writerIdle = false;             // no write under way: the next message has to start one
    bool closing = false;
    http::SocketClose closeWith;  // what the closing handshake tells the client
    bool dropped = false;         // the queue overflowed: the connection is reset, with no closing handshake

    bool send(std::shared_ptr<const std::string> text) override {
        bool wakeWriter = false;
        bool overflowed = false;
        Messages discarded;  // freed after the lock is released
        {
            std::lock_guard lock(mutex);
            if (closing) return false;
            if (unsent < maxQueued) {
                queue.push_back(std::move(text));
                ++unsent;
                wakeWriter = writerIdle;
                writerIdle = false;
            } else {
                closing = true;
                dropped = true;
                overflowed = true;
                discarded.swap(queue);
            }
        }
        if (overflowed) {
            if (auto count = slowReaders.occurred())
                spdlog::warn(
                    "closing a WebSocket whose client does not read ({} messages queued; {} since the "
                    "last such line)",
                    maxQueued, *count);
            metrics.slowReaderClosed();
            asio::post(socket.get_executor(), [self = shared_from_this()] { self->reset(); });
            return false;
        }
        if (wakeWriter) asio::post(socket.get_executor(), [self = shared_from_this()] { self->writeNext(); });
        return true;
    }

    void close(const http::SocketClose& why) override {
        if (closeWakesWriter(&why))
            asio::post(socket.get_executor(), [self = shared_from_this()] { self->writeNext(); });
    }

    bool closeWakesWriter(const http::SocketClose* why = nullptr) {
        std::lock_guard lock(mutex);
        if (why != nullptr && !closing) closeWith = *why;
        closing = true;
        return std::exchange(writerIdle, false);
    }

    // On the socket's strand: drops the connection at once. A write stuck behind a client that does not read
    // and the pending read end with an error; a zero linger time makes the kernel discard what it still
    // holds for the client instead of trying to deliver it.
    void reset() {
        beast::error_code ignored;
        auto& stream = beast::get_lowest_layer(socket);
        stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        stream.close();
        if (closeWakesWriter()) writeNext();
    }

    // On `handlerStrand`: the session's last call, after which the link lets go of it.
    void deliverClosed() {
        if (auto finished = std::move(session)) finished->onClosed();
    }

    // On the socket's strand: writes the queued messages one after the other, taking what is queued in one
    // go, so that a burst costs one lock and no wake-up per message. Stops when the queue is empty (the next
    // `send` starts it again) and ends the connection once it is closing.
    void writeNext() {
        if (written == batch.size()) {
            batch.clear();
            written = 0;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                if (!queue.empty()) {
                    batch.swap(queue);
                } else if (closing) {
                    stop = true;
                } else {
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
                               self->batch[self->written++].reset();
                               --self->unsent;
                               if (error) {
                                   self->batch.clear();
                                   self->written = 0;
                                   self->finishWriting();
                                   return;
                               }
                               self->writeNext();
                           });
    }

    // On the socket's strand, once nothing more will be written: a closing handshake unless the connection
    // is dropped or broken, then the socket is closed, which also ends the read loop.
    void finishWriting() {
        bool graceful = false;
        websocket::close_reason reason;
        {
            std::lock_guard lock(mutex);
            closing = true;
            writerIdle = false;
            queue = {};
            graceful = !dropped;
            reason =
                websocket::close_reason(static_cast<websocket::close_code>(closeWith.code), closeWith.reason);
        }
        auto closeSocket = [self = shared_from_this()](beast::error_code = {}) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->socket).socket().close(ignored);
        };
        if (graceful && socket.is_open())
            socket.async_close(reason, closeSocket);
        else
            closeSocket();
    }

    // Used on the socket's strand only.
    Messages batch;
    std::size_t written = 0;

    static awaitable<void> readLoop(std::shared_ptr<SocketLink> self) {
        beast::flat_buffer buffer;
        for (;;) {
            auto [error, bytes] = co_await self->socket.async_read(buffer, kNoThrow);
            if (error) break;
            if (self->socket.got_text()) {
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
        asio::post(self->handlerStrand, [self] { self->deliverClosed(); });
    }
};

struct HttpServer::Impl {
    Impl(ServerOptions serverOptions, RequestHandler requestHandler, http::SocketAcceptor socketAcceptor,
         ops::Metrics& serverMetrics)
        : options(std::move(serverOptions)),
          unauthenticated(this->options.unauthenticated_per_address),
          reserve(this->options.descriptor_reserve),
          handler(std::move(requestHandler)),
          sockets(std::move(socketAcceptor)),
          metrics(serverMetrics),
          io(static_cast<int>(this->options.io_threads)),
          workers(this->options.worker_threads),
          acceptor(io),
          signals(io, SIGINT, SIGTERM) {}

    ServerOptions options;
    // Before everything that holds slots of it or descriptors: destroyed after them.
    ops::AddressQuota unauthenticated;
    ops::DescriptorReserve reserve;
    RequestHandler handler;
    http::SocketAcceptor sockets;
    ops::Metrics& metrics;
    asio::io_context io;
    asio::thread_pool workers;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    std::atomic<bool> stopping{false};
    std::mutex connectionsMutex;
    std::set<std::shared_ptr<Connection>> connections;
    std::set<std::shared_ptr<SocketLink>> links;
    // Keep-alive connections between requests by their address, the longest waiting first: when an address
    // holds all it may, one of these makes room, as a browser reopens a closed idle connection unnoticed.
    std::mutex idleMutex;
    std::multimap<std::string, std::weak_ptr<Connection>> idleByAddress;

    void waitsForRequest(const std::shared_ptr<Connection>& connection, bool waits) {
        connection->waitingForRequest = waits;
        if (connection->address.empty()) return;
        std::lock_guard lock(idleMutex);
        if (waits) {
            connection->idleEntry = idleByAddress.emplace(connection->address, connection);
        } else if (connection->idleEntry) {
            idleByAddress.erase(*connection->idleEntry);
            connection->idleEntry.reset();
        }
    }

    // Closes the longest waiting keep-alive connection of `address`; true when there was one.
    bool makeRoom(const std::string& address) {
        std::shared_ptr<Connection> idle;
        {
            std::lock_guard lock(idleMutex);
            auto entry = idleByAddress.lower_bound(address);  // equal keys keep the order they came in
            if (entry == idleByAddress.end() || entry->first != address) return false;
            idle = entry->second.lock();
            if (idle) idle->idleEntry.reset();
            idleByAddress.erase(entry);
        }
        if (!idle) return false;
        // Only while it still waits: a request that began meanwhile is answered.
        asio::post(idle->stream.get_executor(), [idle] {
            if (idle->waitingForRequest) idle->stream.socket().cancel();
        });
        return true;
    }

    awaitable<void> accept() {
        ops::AcceptPause pause;
        asio::steady_timer wait(io);
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(io), kNoThrow);
            if (error) {
                if (stopping) co_return;
                if (auto count = acceptFailures.occurred())
                    spdlog::warn("accepting a connection failed: {} ({} since the last such line)",
                                 error.message(), *count);
                auto failure = ops::classifyAcceptFailure(error.value());
                if (failure == ops::AcceptFailure::ThisConnection) continue;
                // Out of descriptors: the reserve goes to the connections already open (their database
                // work, files, uploads), and new ones wait in the listen queue until it is whole again.
                if (failure == ops::AcceptFailure::OutOfResources) reserve.release();
                do {
                    wait.expires_after(pause.next());
                    co_await wait.async_wait(kNoThrow);
                    if (stopping) co_return;
                } while (!reserve.refill());
                continue;
            }
            pause.succeeded();
            // Small frames go out at once instead of waiting for the client to acknowledge the previous.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto endpoint = socket.remote_endpoint(ignored);
            std::string peer = ignored ? "" : endpoint.address().to_string();
            ops::AddressQuota::Slot slot;
            std::string address;
            // A trusted proxy speaks for many clients: they are told apart by the upgrade requests it passes.
            if (!options.trusted_proxy || !options.trusted_proxy(peer)) {
                address = options.client_address ? options.client_address(peer, "") : peer;
                slot = unauthenticated.take(address);
                if (!slot && makeRoom(address)) slot = unauthenticated.takeBeyond(address);
                if (!slot) {
                    refuseCrowded(socket, address);
                    continue;
                }
            }
            auto connection =
                std::make_shared<Connection>(std::move(socket), std::move(address), std::move(slot));
            {
                std::lock_guard lock(connectionsMutex);
                connections.insert(connection);
            }
            metrics.connectionOpened();
            asio::co_spawn(connection->stream.get_executor(), serve(connection),
                           [this, connection](std::exception_ptr, bool upgraded) {
                               if (upgraded) return;  // the WebSocket counts it closed when it ends
                               metrics.connectionClosed();
                               std::lock_guard lock(connectionsMutex);
                               connections.erase(connection);
                           });
        }
    }

    // Turns a connection away at once, from the accept loop: a short answer if the socket takes it without
    // waiting, then the end. What the client already sent is read away first, so that closing does not reset
    // the connection before the answer is read.
    template <class Socket>
    void refuseCrowded(Socket& socket, const std::string& address) {
        if (auto count = crowdedRefusals.occurred())
            spdlog::warn(
                "refused a connection from {}: it holds {} that have not authenticated ({} refused since "
                "the last such line)",
                address, options.unauthenticated_per_address, *count);
        static const std::string answer = [] {
            std::string body = jsonError(kCrowded);
            return "HTTP/1.1 429 Too Many Requests\r\nServer: kestrun-server\r\nContent-Type: "
                   "application/json\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }();
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(asio::buffer(answer), ignored);
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        std::array<char, 4096> discarded;
        for (int i = 0; i < 4 && !ignored; ++i) socket.read_some(asio::buffer(discarded), ignored);
        socket.close(ignored);
    }

    // Parameters by value: these run on the worker pool, after the caller's frame has moved on.
    awaitable<http::Response> runHandler(http::Request request) { co_return handler(request); }
    awaitable<std::optional<http::Response>> runUploadScreen(http::Request head) {
        co_return options.screen_upload(head);
    }
    awaitable<std::shared_ptr<http::SocketSession>> acceptSocket(http::Request upgrade,
                                                                 std::shared_ptr<SocketLink> link) {
        co_return sockets(upgrade, std::move(link));
    }

    bool uploadPath(const std::string& target) const {
        std::string path = target.substr(0, target.find('?'));
        return std::any_of(options.upload_paths.begin(), options.upload_paths.end(),
                           [&](const std::string& entry) {
                               return entry.ends_with('/') ? path.starts_with(entry) : path == entry;
                           });
    }

    std::string tooLargeMessage(bool upload) const {
        return upload ? media::uploadTooLargeMessage(options.max_upload_bytes) : "Die Anfrage ist zu groß.";
    }

    // Answers and closes the connection. A client may still be sending the body it is refused for; reading
    // that away for a moment before closing lets the refusal reach it instead of a connection reset.
    awaitable<void> refuseAndClose(beast::tcp_stream& stream, int status, const std::string& message) {
        http::Response refusal;
        refusal.status = status;
        refusal.body = jsonError(message);
        co_await refuseAndClose(stream, std::move(refusal));
    }

    // Answers and closes, reading away for a short while what the client still sends, so that it sees the
    // answer rather than a reset connection.
    awaitable<void> refuseAndClose(beast::tcp_stream& stream, http::Response refusal) {
        auto response = toBeastResponse(std::move(refusal), 11, false);
        co_await bhttp::async_write(stream, response, kNoThrow);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.expires_after(kDrainTime);
        std::array<char, 16 * 1024> discarded;
        for (;;) {
            auto [error, bytes] = co_await stream.async_read_some(asio::buffer(discarded), kNoThrow);
            if (error) break;
        }
    }

    // Writes the answer; true when the connection stays open for the next request.
    awaitable<bool> respond(beast::tcp_stream& stream, http::Response&& plain, unsigned version,
                            bool keepAlive) {
        stream.expires_after(options.idle_timeout);
        if (!plain.file) {
            auto response = toBeastResponse(std::move(plain), version, keepAlive);
            auto [error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
            co_return !error && response.keep_alive();
        }
        bhttp::response<FileSliceBody> response{static_cast<bhttp::status>(plain.status), version};
        beast::error_code openError;
        response.body().file.open(plain.file->path.c_str(), beast::file_mode::scan, openError);
        if (openError) {
            if (auto count = fileFailures.occurred())
                spdlog::error("cannot open {} to answer with it: {} ({} since the last such line)",
                              plain.file->path.string(), openError.message(), *count);
            http::Response failure;
            failure.status = 500;
            failure.body = jsonError("Interner Serverfehler. Bitte versuche es später noch einmal.");
            co_return co_await respond(stream, std::move(failure), version, keepAlive);
        }
        response.body().offset = plain.file->offset;
        response.body().length = plain.file->length;
        copyHeader(plain, response, keepAlive);
        response.prepare_payload();
        auto [error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
        co_return !error && response.keep_alive();
    }

    // Answers true when the connection became a WebSocket, which then lives on without this frame.
    awaitable<bool> serve(std::shared_ptr<Connection> connection) {
        beast::tcp_stream& stream = connection->stream;
        beast::error_code ignored;
        auto endpoint = stream.socket().remote_endpoint(ignored);
        std::string remote = ignored ? "" : endpoint.address().to_string();
        beast::flat_buffer buffer;
        bool firstRequest = true;
        while (!stopping) {
            // Between requests a keep-alive connection may wait long; a request once begun may not dawdle,
            // nor may a new connection that has yet to say anything.
            if (!std::exchange(firstRequest, false) && buffer.size() == 0) {
                stream.expires_after(options.idle_timeout);
                waitsForRequest(connection, true);
                auto [waitError, arrived] =
                    co_await stream.async_read_some(buffer.prepare(kFirstRead), kNoThrow);
                waitsForRequest(connection, false);
                if (waitError) break;
                buffer.commit(arrived);
            }
            bhttp::request_parser<bhttp::empty_body> header;
            header.header_limit(static_cast<std::uint32_t>(options.max_header_bytes));
            header.body_limit(boost::none);  // the body's own parser below sets the limit of its kind
            stream.expires_after(options.header_timeout);
            auto [headerError, headerBytes] =
                co_await bhttp::async_read_header(stream, buffer, header, kNoThrow);
            if (headerError == bhttp::error::header_limit) {
                co_await refuseAndClose(stream, 431, "Die Kopfzeilen der Anfrage sind zu groß.");
                break;
            }
            if (headerError) break;
            // The body, an upload above all, may take longer than a header.
            stream.expires_after(options.idle_timeout);
            connection->busy = true;
            unsigned version = header.get().version();
            bool keepAlive = header.get().keep_alive();
            bool upload = uploadPath(std::string(header.get().target()));
            // An upload's limit is its file's: the multipart framing around it may add a little, and the
            // file itself is measured where the body is read.
            std::uint64_t limit =
                upload ? options.max_upload_bytes + kUploadFramingBytes : options.max_body_bytes;
            // A parser made from a finished header no longer compares the declared length with its limit.
            if (header.content_length() && *header.content_length() > limit) {
                co_await refuseAndClose(stream, 413, tooLargeMessage(upload));
                break;
            }
            if (upload && options.screen_upload) {
                auto refusal = co_await asio::co_spawn(
                    workers, runUploadScreen(plainHeader(header.get(), remote, options.client_address)),
                    use_awaitable);
                if (refusal) {
                    co_await refuseAndClose(stream, std::move(*refusal));
                    break;
                }
            }
            if (beast::iequals(header.get()[bhttp::field::expect], "100-continue")) {
                bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, version};
                co_await bhttp::async_write(stream, proceed, kNoThrow);
            }

            http::Request plain;
            std::optional<media::TempFile> spool;  // an upload's body, removed once handled
            beast::error_code bodyError;
            if (upload) {
                spool.emplace(options.spool_folder);
                bhttp::request_parser<bhttp::file_body> parser(std::move(header));
                parser.body_limit(limit);
                parser.get().body().open(spool->path().c_str(), beast::file_mode::write, bodyError);
                if (bodyError) {
                    if (auto count = spoolFailures.occurred())
                        spdlog::error("cannot spool an upload to {}: {} ({} since the last such line)",
                                      spool->path().string(), bodyError.message(), *count);
                    co_await refuseAndClose(stream, 500,
                                            "Interner Serverfehler. Bitte versuche es später noch einmal.");
                    break;
                }
                std::tie(bodyError, std::ignore) =
                    co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
                parser.get().body().close();
                if (bodyError) {
                    spool.reset();  // gone before any refusal is sent
                } else {
                    plain = plainHeader(parser.get(), remote, options.client_address);
                    plain.body_file = spool->path();
                }
            } else {
                bhttp::request_parser<bhttp::string_body> parser(std::move(header));
                parser.body_limit(limit);
                std::tie(bodyError, std::ignore) =
                    co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
                if (!bodyError) {
                    auto request = parser.release();
                    if (websocket::is_upgrade(request) && request.target() == options.websocket_path &&
                        sockets) {
                        // Its own coroutine, so that nothing of this one's buffers, nor the connection's
                        // emptied stream, stays with the socket.
                        auto link = std::make_shared<SocketLink>(std::move(stream), workers,
                                                                 options.max_queued_socket_messages, metrics);
                        link->unauthenticatedSlot = std::move(connection->unauthenticatedSlot);
                        {
                            std::lock_guard lock(connectionsMutex);
                            connections.erase(connection);
                        }
                        auto executor = link->socket.get_executor();
                        asio::co_spawn(executor,
                                       upgrade(std::move(link), std::move(request), std::move(remote)),
                                       [this](std::exception_ptr) { metrics.connectionClosed(); });
                        co_return true;
                    }
                    plain = plainHeader(request, remote, options.client_address);
                    plain.body = std::move(request.body());
                }
            }
            if (bodyError == bhttp::error::body_limit) {
                co_await refuseAndClose(stream, 413, tooLargeMessage(upload));
                break;
            }
            if (bodyError) break;
            http::Response answer =
                co_await asio::co_spawn(workers, runHandler(std::move(plain)), use_awaitable);
            spool.reset();  // before the answer, after which the client may look for leftovers
            bool open = co_await respond(stream, std::move(answer), version, keepAlive && !stopping);
            connection->busy = false;
            if (!open) break;
        }
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.socket().close(ignored);
        co_return false;
    }

    // Hands the connection to the gateway when it accepts the upgrade; answers 403 otherwise.
    awaitable<void> upgrade(std::shared_ptr<SocketLink> link, bhttp::request<bhttp::string_body> request,
                            std::string remote) {
        http::Request plain = plainHeader(request, remote, options.client_address);
        // Through a trusted proxy it is counted only now, by the client address the proxy names.
        bool crowded = false;
        if (!link->unauthenticatedSlot) {
            link->unauthenticatedSlot = unauthenticated.take(plain.remote_address);
            crowded = !link->unauthenticatedSlot;
        }
        if (crowded) {
            if (auto count = crowdedRefusals.occurred())
                spdlog::warn(
                    "refused a WebSocket from {}: it holds {} that have not authenticated ({} refused "
                    "since the last such line)",
                    plain.remote_address, options.unauthenticated_per_address, *count);
        } else {
            link->session =
                co_await asio::co_spawn(workers, acceptSocket(std::move(plain), link), use_awaitable);
        }
        if (!link->session) {
            http::Response refusal;
            refusal.status = crowded ? 429 : 403;
            refusal.body = jsonError(crowded ? kCrowded : "Verbindung abgelehnt");
            auto response = toBeastResponse(std::move(refusal), request.version(), false);
            co_await bhttp::async_write(beast::get_lowest_layer(link->socket), response, kNoThrow);
            co_return;
        }
        beast::get_lowest_layer(link->socket).expires_never();
        link->socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        link->socket.read_message_max(options.max_socket_message_bytes);
        auto [error] = co_await link->socket.async_accept(request, asio::as_tuple(use_awaitable));
        request = {};  // its header fields would otherwise stay as long as the socket
        remote = {};
        if (error) {
            asio::post(link->handlerStrand, [link] { link->deliverClosed(); });
            co_return;
        }
        {
            std::lock_guard lock(connectionsMutex);
            links.insert(link);
        }
        link->awaitAuthentication(options.auth_timeout);
        link->writeNext();
        co_await SocketLink::readLoop(link);
        std::lock_guard lock(connectionsMutex);
        links.erase(link);
    }

    awaitable<void> waitForStop() {
        auto [error, signal] = co_await signals.async_wait(kNoThrow);
        if (error) co_return;
        spdlog::info("signal {} received, shutting down", signal);
        stopping = true;
        beast::error_code ignored;
        acceptor.close(ignored);
        closeIdleConnections();
        asio::steady_timer timer(io);
        auto deadline = std::chrono::steady_clock::now() + options.shutdown_grace;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(connectionsMutex);
                if (connections.empty() && links.empty()) break;
            }
            timer.expires_after(std::chrono::milliseconds(20));
            co_await timer.async_wait(kNoThrow);
        }
        io.stop();
    }

    void closeIdleConnections() {
        std::lock_guard lock(connectionsMutex);
        for (const auto& link : links) link->close(http::SocketClose{1001, ""});
        for (const auto& connection : connections) {
            asio::post(connection->stream.get_executor(), [connection] {
                if (!connection->busy) connection->stream.socket().cancel();
            });
        }
    }
};

HttpServer::HttpServer(ServerOptions options, RequestHandler handler, http::SocketAcceptor sockets,
                       ops::Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(sockets), metrics)) {}

HttpServer::~HttpServer() = default;

void HttpServer::bind() {
    beast::error_code error;
    auto address = asio::ip::make_address(impl_->options.host, error);
    if (error) throw std::runtime_error("cannot listen on '" + impl_->options.host + "': not an IP address");
    tcp::endpoint endpoint{address, impl_->options.port};
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint, error);
    if (error) {
        throw std::runtime_error("cannot listen on " + impl_->options.host + ":" +
                                 std::to_string(impl_->options.port) + ": " + error.message());
    }
    acceptor.listen(asio::socket_base::max_listen_connections);
}

void HttpServer::run() {
    asio::co_spawn(impl_->io, impl_->accept(), asio::detached);
    asio::co_spawn(impl_->io, impl_->waitForStop(), asio::detached);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < impl_->options.io_threads; ++i)
        threads.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& thread : threads) thread.join();
    impl_->workers.join();
}

}  // namespace kestrun::transport
