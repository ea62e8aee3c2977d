#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kestrun::api {

// A header value such as `form-data; name="file"; filename="a.png"`: the value before the first ";"
// (lower-cased) and the parameters (names lower-cased, quoted values unquoted).
struct HeaderValue {
    std::string value;
    std::map<std::string, std::string> parameters;
};
std::optional<HeaderValue> parseHeaderValue(std::string_view text);

// The boundary of a "multipart/form-data" Content-Type; refuses other types and a missing or bad boundary
// with a German Refusal.
std::string multipartBoundary(std::string_view contentType);

// The file part of an upload, as the client described it, and what its bytes were.
struct FilePart {
    std::string filename;      // "filename*" when given and readable, else "filename"; not cleaned
    std::string content_type;  // lower-cased, without parameters; empty when the part has none
    std::uint64_t size = 0;
    std::string sha256;  // hex
    std::string head;    // the first bytes, as many as type detection looks at
};

// Reads a multipart/form-data body piece by piece and copies the bytes of the one part named `field` to
// `out`, hashing them on the way; other parts are read past. Refuses a malformed body, a missing part and a
// second part of that name with a German Refusal, and a file part above `maxBytes` as soon as it passes them,
// naming the limit.
FilePart copyFilePart(std::istream& body, const std::string& boundary, std::string_view field,
                      std::ostream& out, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace kestrun::api
