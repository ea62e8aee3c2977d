#pragma once

#include <cstdint>
#include <string>

#include "http/Message.hpp"

namespace kestrun::media {
class UploadStore;
}

namespace kestrun::api {

// Keeps the file in the form field `field` when its bytes show a PNG, JPEG, GIF or WebP picture of at most
// `maxBytes`; answers its path. Refuses anything else with a German text.
std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        std::uint64_t maxBytes);

}  // namespace kestrun::api
