#pragma once

#include <cstdint>
#include <string_view>

#include "api/Multipart.hpp"
#include "http/Message.hpp"
#include "media/TempFile.hpp"

namespace kestrun::api {

// The file part named `field` of an upload body, copied into `content`; a file above `maxBytes` is refused.
// The body was spooled to a file by the transport; a body that reached us in memory is read the same way.
FilePart receiveFile(const http::Request& request, const media::TempFile& content, std::string_view field,
                     std::uint64_t maxBytes);

}  // namespace kestrun::api
