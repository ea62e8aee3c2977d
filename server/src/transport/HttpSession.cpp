#include "transport/HttpSession.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "media/TempFile.hpp"
#include "media/UploadLimit.hpp"
#include "ops/LogThrottle.hpp"
#include "transport/BeastMessages.hpp"
#include "transport/Connection.hpp"
#include "transport/ResponseWriter.hpp"
#include "transport/ServerState.hpp"
#include "transport/SocketUpgrade.hpp"

namespace kestrun::transport {

namespace {

constexpr std::size_t kFirstRead = 1024;  // what a keep-alive connection reads while it waits
// Room for the boundaries and part headers of an upload body beside its file.
constexpr std::uint64_t kUploadFramingBytes = 64 * 1024;

// A line that clients can cause as often as they like is written at most once per interval, with a count.
ops::LogThrottle spoolFailures;

// Parameters by value: these run on the worker pool, after the caller's frame has moved on.
awaitable<http::Response> runHandler(ServerState& state, http::Request request) {
    co_return state.handler(request);
}
awaitable<std::optional<http::Response>> runUploadScreen(ServerState& state, http::Request head) {
    co_return state.options.screen_upload(head);
}

bool uploadPath(const ServerOptions& options, const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    return std::any_of(options.upload_paths.begin(), options.upload_paths.end(),
                       [&](const std::string& entry) {
                           return entry.ends_with('/') ? path.starts_with(entry) : path == entry;
                       });
}

std::string tooLargeMessage(const ServerOptions& options, bool upload) {
    return upload ? media::uploadTooLargeMessage(options.max_upload_bytes) : "Die Anfrage ist zu groß.";
}

}  // namespace

awaitable<bool> serveConnection(ServerState& state, std::shared_ptr<Connection> connection) {
    const ServerOptions& options = state.options;
    beast::tcp_stream& stream = connection->stream;
    beast::error_code ignored;
    auto endpoint = stream.socket().remote_endpoint(ignored);
    std::string remote = ignored ? "" : endpoint.address().to_string();
    beast::flat_buffer buffer;
    bool firstRequest = true;
    while (!state.stopping) {
        // Between requests a keep-alive connection may wait long; a request once begun may not dawdle,
        // nor may a new connection that has yet to say anything.
        if (!std::exchange(firstRequest, false) && buffer.size() == 0) {
            stream.expires_after(options.idle_timeout);
            state.idle.waits(connection, true);
            auto [waitError, arrived] = co_await stream.async_read_some(buffer.prepare(kFirstRead), kNoThrow);
            state.idle.waits(connection, false);
            if (waitError) break;
            buffer.commit(arrived);
        }
        bhttp::request_parser<bhttp::empty_body> header;
        header.header_limit(static_cast<std::uint32_t>(options.max_header_bytes));
        header.body_limit(boost::none);  // the body's own parser below sets the limit of its kind
        stream.expires_after(options.header_timeout);
        auto [headerError, headerBytes] = co_await bhttp::async_read_header(stream, buffer, header, kNoThrow);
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
        bool upload = uploadPath(options, std::string(header.get().target()));
        // An upload's limit is its file's: the multipart framing around it may add a little, and the
        // file itself is measured where the body is read.
        std::uint64_t limit =
            upload ? options.max_upload_bytes + kUploadFramingBytes : options.max_body_bytes;
        // A parser made from a finished header no longer compares the declared length with its limit.
        if (header.content_length() && *header.content_length() > limit) {
            co_await refuseAndClose(stream, 413, tooLargeMessage(options, upload));
            break;
        }
        if (upload && options.screen_upload) {
            auto refusal = co_await asio::co_spawn(
                state.workers,
                runUploadScreen(state, plainHeader(header.get(), remote, options.client_address)),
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
            std::tie(bodyError, std::ignore) = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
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
            std::tie(bodyError, std::ignore) = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
            if (!bodyError) {
                auto request = parser.release();
                if (asksForSocket(state, request)) {
                    startSocket(state, connection, std::move(request), std::move(remote));
                    co_return true;
                }
                plain = plainHeader(request, remote, options.client_address);
                plain.body = std::move(request.body());
            }
        }
        if (bodyError == bhttp::error::body_limit) {
            co_await refuseAndClose(stream, 413, tooLargeMessage(options, upload));
            break;
        }
        if (bodyError) break;
        http::Response answer =
            co_await asio::co_spawn(state.workers, runHandler(state, std::move(plain)), use_awaitable);
        spool.reset();  // before the answer, after which the client may look for leftovers
        bool open = co_await respond(stream, std::move(answer), version, keepAlive && !state.stopping,
                                     options.idle_timeout);
        connection->busy = false;
        if (!open) break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.socket().close(ignored);
    co_return false;
}

}  // namespace kestrun::transport
