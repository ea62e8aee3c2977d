#pragma once

#include <string_view>

#include "api/Multipart.hpp"
#include "http/Message.hpp"
#include "media/TempFile.hpp"

namespace kestrun::api {

// The file part named `field` of an upload body, copied into `content`. The body was spooled to a file by
// the transport; a body that reached us in memory is read the same way.
FilePart receiveFile(const http::Request& request, const media::TempFile& content, std::string_view field);

}  // namespace kestrun::api
