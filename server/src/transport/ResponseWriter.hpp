#pragma once

// Writes answers to a plain HTTP connection: from memory, or a slice of a file read while it is sent (how
// uploads and the web client's files go out), and the refusals after which the connection closes. Owns
// nothing; the file body is `FileSliceBody`.
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <string>

#include "http/Message.hpp"
#include "transport/AsioNames.hpp"

namespace kestrun::transport {

// Writes the answer; true when the connection stays open for the next request. `idleTimeout` bounds the
// writing.
awaitable<bool> respond(beast::tcp_stream& stream, http::Response&& plain, unsigned version, bool keepAlive,
                        std::chrono::seconds idleTimeout);

// Answers and closes the connection. A client may still be sending the body it is refused for; reading
// that away for a moment before closing lets the refusal reach it instead of a connection reset.
awaitable<void> refuseAndClose(beast::tcp_stream& stream, int status, const std::string& message);

// Answers and closes, reading away for a short while what the client still sends, so that it sees the
// answer rather than a reset connection.
awaitable<void> refuseAndClose(beast::tcp_stream& stream, http::Response refusal);

}  // namespace kestrun::transport
