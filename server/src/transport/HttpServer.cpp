#include "transport/HttpServer.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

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

std::string jsonError(const char* message) { return std::string("{\"error\":\"") + message + "\"}"; }

http::Request toPlainRequest(bhttp::request<bhttp::string_body>&& request, const std::string& remote) {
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
        plain.headers[name] = std::string(field.value());
    }
    plain.body = std::move(request.body());
    plain.remote_address = remote;
    return plain;
}

bhttp::response<bhttp::string_body> toBeastResponse(http::Response&& plain, unsigned version,
                                                    bool keepAlive) {
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(plain.status), version};
    response.set(bhttp::field::server, "kestrun-server");
    if (!plain.content_type.empty()) response.set(bhttp::field::content_type, plain.content_type);
    for (auto& [name, value] : plain.headers) response.insert(name, value);
    response.body() = std::move(plain.body);
    response.keep_alive(keepAlive);
    response.prepare_payload();
    return response;
}

}  // namespace

// One connection. All of its work runs on its own strand, so shutdown can look at `busy` without locks.
struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    bool busy = false;
};

// One WebSocket. Reads and writes run on the socket's strand; messages are handed to the session on a strand
// of the worker pool, so one connection's messages are handled in order and never on a network thread.
struct SocketLink : http::SocketConnection, std::enable_shared_from_this<SocketLink> {
    SocketLink(beast::tcp_stream&& stream, asio::thread_pool& workers, std::size_t maxQueued)
        : socket(std::move(stream)),
          handlerStrand(asio::make_strand(workers)),
          wake(socket.get_executor()),
          maxQueued(maxQueued) {}

    websocket::stream<beast::tcp_stream> socket;
    asio::strand<asio::thread_pool::executor_type> handlerStrand;
    asio::steady_timer wake;
    std::size_t maxQueued;
    std::shared_ptr<http::SocketSession> session;

    std::mutex mutex;
    std::deque<std::shared_ptr<const std::string>> queue;
    bool writerIdle = false;
    bool closing = false;

    bool send(std::shared_ptr<const std::string> text) override {
        bool wakeWriter = false;
        {
            std::lock_guard lock(mutex);
            if (closing) return false;
            if (queue.size() >= maxQueued) {
                spdlog::warn("closing a WebSocket whose client does not read ({} messages queued)",
                             queue.size());
                closing = true;
                wakeWriter = true;
            } else {
                queue.push_back(std::move(text));
                wakeWriter = writerIdle;
                writerIdle = false;
            }
        }
        if (wakeWriter)
            asio::post(socket.get_executor(), [self = shared_from_this()] { self->wake.cancel(); });
        return !closing;
    }

    void close() override {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        asio::post(socket.get_executor(), [self = shared_from_this()] { self->wake.cancel(); });
    }

    awaitable<void> writeLoop() {
        for (;;) {
            std::shared_ptr<const std::string> next;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                if (!queue.empty()) {
                    next = std::move(queue.front());
                    queue.pop_front();
                } else if (closing) {
                    stop = true;
                } else {
                    writerIdle = true;
                }
            }
            if (stop) break;
            if (!next) {
                wake.expires_at(asio::steady_timer::time_point::max());
                co_await wake.async_wait(kNoThrow);
                continue;
            }
            socket.text(true);
            auto [error, written] = co_await socket.async_write(asio::buffer(*next), kNoThrow);
            if (error) break;
        }
        {
            std::lock_guard lock(mutex);
            closing = true;
            queue.clear();
        }
        beast::error_code ignored;
        if (socket.is_open()) co_await socket.async_close(websocket::close_code::normal, kNoThrow);
        beast::get_lowest_layer(socket).socket().close(ignored);
    }

    awaitable<void> readLoop() {
        beast::flat_buffer buffer;
        for (;;) {
            auto [error, bytes] = co_await socket.async_read(buffer, kNoThrow);
            if (error) break;
            if (socket.got_text()) {
                asio::post(handlerStrand,
                           [self = shared_from_this(), text = beast::buffers_to_string(buffer.data())] {
                               self->session->onMessage(text);
                           });
            }
            buffer.consume(buffer.size());
        }
        close();
        asio::post(handlerStrand, [self = shared_from_this()] { self->session->onClosed(); });
    }
};

struct HttpServer::Impl {
    Impl(ServerOptions serverOptions, RequestHandler requestHandler, http::SocketAcceptor socketAcceptor,
         ops::Metrics& serverMetrics)
        : options(std::move(serverOptions)),
          handler(std::move(requestHandler)),
          sockets(std::move(socketAcceptor)),
          metrics(serverMetrics),
          io(static_cast<int>(this->options.io_threads)),
          workers(this->options.worker_threads),
          acceptor(io),
          signals(io, SIGINT, SIGTERM) {}

    ServerOptions options;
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

    awaitable<void> accept() {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(io), kNoThrow);
            if (error) {
                if (stopping) co_return;
                spdlog::warn("accept failed: {}", error.message());
                continue;
            }
            auto connection = std::make_shared<Connection>(std::move(socket));
            {
                std::lock_guard lock(connectionsMutex);
                connections.insert(connection);
            }
            metrics.connectionOpened();
            asio::co_spawn(connection->stream.get_executor(), serve(connection),
                           [this, connection](std::exception_ptr) {
                               metrics.connectionClosed();
                               std::lock_guard lock(connectionsMutex);
                               connections.erase(connection);
                           });
        }
    }

    // Parameters by value: these run on the worker pool, after the caller's frame has moved on.
    awaitable<http::Response> runHandler(http::Request request) { co_return handler(request); }
    awaitable<std::shared_ptr<http::SocketSession>> acceptSocket(http::Request upgrade,
                                                                 std::shared_ptr<SocketLink> link) {
        co_return sockets(upgrade, std::move(link));
    }

    awaitable<void> serve(std::shared_ptr<Connection> connection) {
        beast::tcp_stream& stream = connection->stream;
        beast::error_code ignored;
        auto endpoint = stream.socket().remote_endpoint(ignored);
        std::string remote = ignored ? "" : endpoint.address().to_string();
        beast::flat_buffer buffer;
        while (!stopping) {
            bhttp::request_parser<bhttp::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(options.max_header_bytes));
            parser.body_limit(options.max_body_bytes);
            stream.expires_after(options.idle_timeout);
            auto [readError, bytes] = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
            if (readError == bhttp::error::body_limit || readError == bhttp::error::header_limit) {
                bool body = readError == bhttp::error::body_limit;
                http::Response refusal;
                refusal.status = body ? 413 : 431;
                refusal.body =
                    jsonError(body ? "Die Anfrage ist zu groß." : "Die Kopfzeilen der Anfrage sind zu groß.");
                auto response = toBeastResponse(std::move(refusal), 11, false);
                co_await bhttp::async_write(stream, response, kNoThrow);
                break;
            }
            if (readError) break;
            connection->busy = true;
            auto request = parser.release();
            if (websocket::is_upgrade(request) && request.target() == options.websocket_path && sockets) {
                co_await upgrade(connection, std::move(request), remote);
                co_return;
            }
            unsigned version = request.version();
            bool keepAlive = request.keep_alive();
            http::Response plain = co_await asio::co_spawn(
                workers, runHandler(toPlainRequest(std::move(request), remote)), use_awaitable);
            auto response = toBeastResponse(std::move(plain), version, keepAlive && !stopping);
            stream.expires_after(options.idle_timeout);
            auto [writeError, written] = co_await bhttp::async_write(stream, response, kNoThrow);
            connection->busy = false;
            if (writeError || !response.keep_alive()) break;
        }
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.socket().close(ignored);
    }

    // Hands the connection to the gateway when it accepts the upgrade; answers 403 otherwise.
    awaitable<void> upgrade(std::shared_ptr<Connection> connection,
                            bhttp::request<bhttp::string_body> request, std::string remote) {
        auto link = std::make_shared<SocketLink>(std::move(connection->stream), workers,
                                                 options.max_queued_socket_messages);
        bhttp::request<bhttp::string_body> header = request;
        header.body().clear();
        http::Request plain = toPlainRequest(std::move(header), remote);
        link->session = co_await asio::co_spawn(workers, acceptSocket(std::move(plain), link), use_awaitable);
        if (!link->session) {
            http::Response refusal;
            refusal.status = 403;
            refusal.body = jsonError("Verbindung abgelehnt");
            auto response = toBeastResponse(std::move(refusal), request.version(), false);
            co_await bhttp::async_write(beast::get_lowest_layer(link->socket), response, kNoThrow);
            co_return;
        }
        beast::get_lowest_layer(link->socket).expires_never();
        link->socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        link->socket.read_message_max(options.max_socket_message_bytes);
        auto [error] = co_await link->socket.async_accept(request, asio::as_tuple(use_awaitable));
        if (error) {
            asio::post(link->handlerStrand, [link] { link->session->onClosed(); });
            co_return;
        }
        {
            std::lock_guard lock(connectionsMutex);
            links.insert(link);
        }
        asio::co_spawn(link->socket.get_executor(), link->writeLoop(), asio::detached);
        co_await link->readLoop();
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
                if (connections.empty()) break;
            }
            timer.expires_after(std::chrono::milliseconds(20));
            co_await timer.async_wait(kNoThrow);
        }
        io.stop();
    }

    void closeIdleConnections() {
        std::lock_guard lock(connectionsMutex);
        for (const auto& link : links) link->close();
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
