#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/Message.hpp"

namespace kestrun::media {
class UploadStore;
}

namespace kestrun::api {

// What a picture upload takes: the types its bytes may show (any picture type when empty), its largest size,
// and the German refusals of a picture outside that.
struct PictureRule {
    std::uint64_t max_bytes;
    std::vector<std::string_view> types;
    std::string too_large;
    std::string wrong_type;
};

// Keeps the file in the form field `field` when its bytes show a picture the rule allows; answers its path.
// Refuses anything else with a German text.
std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        const PictureRule& rule);

// The same for any PNG, JPEG, GIF or WebP picture of at most `maxBytes` (8 MB).
std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        std::uint64_t maxBytes);

}  // namespace kestrun::api
