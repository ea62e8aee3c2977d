/*
 * Sends a finished http::Response over a plain connection. respond() chooses between a body in
 * memory and a slice of a file, and tells the caller whether another request may follow.
 * refuseAndClose() writes a refusal, ends the sending side and then discards input until the
 * client closes, an error comes or the time is up.
 */
#include "transport/ResponseWriter.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/write.hpp>

#include "ops/LogThrottle.hpp"
#include "transport/BeastMessages.hpp"
#include "transport/FileSliceBody.hpp"

namespace kestrun::transport {

namespace {

constexpr std::chrono::seconds kDrainTime{5};

// A line that clients can cause as often as they like is written at most once per interval, with a count.
ops::LogThrottle fileFailures;

}  // namespace

awaitable<void> refuseAndClose(beast::tcp_stream& stream, int status, const std::string& message) {
    http::Response refusal;
    refusal.status = status;
    refusal.body = jsonError(message);
    co_await refuseAndClose(stream, std::move(refusal));
}

awaitable<void> refuseAndClose(beast::tcp_stream& stream, http::Response refusal) {
    auto response = toBeastResponse(std::move(refusal), 11, false);
    co_await bhttp::async_write(stream, response, kNoThrow);
    beast::error_code ignored;
    // Sending ends before the discarding starts, so the client sees the end of the answer while
    // its own data is still being taken in.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once, outside the loop: the time covers all reads together, and a client that keeps
    // sending small pieces does not extend it.
    stream.expires_after(kDrainTime);
    std::array<char, 16 * 1024> discarded;
    for (;;) {
        auto [error, bytes] = co_await stream.async_read_some(asio::buffer(discarded), kNoThrow);
        if (error) break;
    }
}

awaitable<bool> respond(beast::tcp_stream& stream, http::Response&& plain, unsigned version, bool keepAlive,
                        std::chrono::seconds idleTimeout) {
    // One deadline for the whole write, a file included: with 60 seconds, a write still unfinished
    // after 60 fails and the result is false.
    stream.expires_after(idleTimeout);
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
        // The failure carries no file, so this call takes the in-memory branch and goes no deeper.
        co_return co_await respond(stream, std::move(failure), version, keepAlive, idleTimeout);
    }
    // The slice must be set before prepare_payload(), which takes the payload's length from the
    // body.
    response.body().offset = plain.file->offset;
    response.body().length = plain.file->length;
    copyHeader(plain, response, keepAlive);
    response.prepare_payload();
    auto [error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
    co_return !error && response.keep_alive();
}

}  // namespace kestrun::transport
