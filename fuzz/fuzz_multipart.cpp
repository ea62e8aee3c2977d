// An upload's Content-Type header and body: after a first byte that chooses a preamble, the text up to the
// first line break is the header, the rest is the body. A body is read only when the header names a usable
// boundary. The reader takes the body in chunks of 64 KiB; a preamble that ends just before a chunk's end
// puts the first delimiters and headers across that edge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "api/Multipart.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun;

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t preamble = data[0] == 0 ? 0 : kChunkBytes - data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t lineEnd = input.find('\n');
    std::string_view contentType = input.substr(0, lineEnd);
    std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    api::parseHeaderValue(contentType);
    std::string boundary;
    try {
        boundary = api::multipartBoundary(contentType);
    } catch (const domain::Refusal&) {
        return 0;
    }
    std::istringstream in{std::string(preamble, 'x') + std::string(body)};
    std::ostringstream out;
    try {
        api::FilePart part = api::copyFilePart(in, boundary, "file", out);
        // What the part says of its bytes must be what was written.
        const std::string written = out.str();
        if (part.size != written.size() || !written.starts_with(part.head) || part.sha256.size() != 64)
            abort();
    } catch (const domain::Refusal&) {
    }
    return 0;
}
