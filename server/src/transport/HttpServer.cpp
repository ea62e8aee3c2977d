#include "transport/HttpServer.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <set>
#include <thread>

#include "ops/Metrics.hpp"

namespace kestrun::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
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

struct HttpServer::Impl {
    Impl(ServerOptions serverOptions, RequestHandler requestHandler, ops::Metrics& serverMetrics)
        : options(std::move(serverOptions)),
          handler(std::move(requestHandler)),
          metrics(serverMetrics),
          io(static_cast<int>(this->options.io_threads)),
          workers(this->options.worker_threads),
          acceptor(io),
          signals(io, SIGINT, SIGTERM) {}

    ServerOptions options;
    RequestHandler handler;
    ops::Metrics& metrics;
    asio::io_context io;
    asio::thread_pool workers;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    std::atomic<bool> stopping{false};
    std::mutex connectionsMutex;
    std::set<std::shared_ptr<Connection>> connections;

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

    awaitable<http::Response> runHandler(http::Request request) { co_return handler(request); }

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
        for (const auto& connection : connections) {
            asio::post(connection->stream.get_executor(), [connection] {
                if (!connection->busy) connection->stream.socket().cancel();
            });
        }
    }
};

HttpServer::HttpServer(ServerOptions options, RequestHandler handler, ops::Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), metrics)) {}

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
