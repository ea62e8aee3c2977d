#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// One chunk of a download as it arrives, with the size the response announced (none without a
/// "Content-Length" header).
using ChunkHandler =
    std::function<void(std::span<const std::uint8_t> chunk, std::optional<std::uint64_t> total)>;

/// HTTP GET for the updater. Only a response with a 2xx status delivers a body.
class HttpClient {
  public:
    virtual ~HttpClient() = default;

    /// The whole body of `url`, fetched over https only, or the error text.
    virtual Outcome<std::string> getText(const std::string& url) = 0;

    /// Streams the body of `url` to `onChunk`. A status outside 2xx fails with
    /// "Download request failed with status: " and the status.
    virtual Outcome<std::monostate> download(const std::string& url, const std::vector<std::string>& headers,
                                             const ChunkHandler& onChunk) = 0;
};

}  // namespace kestrun::host
