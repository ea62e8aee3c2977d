// A fetched page's Content-Type header and bytes: the text up to the first line break is the header, the
// rest the body. Whatever the character set, the result must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "preview/TextEncoding.hpp"

using namespace kestrun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lineEnd = input.find('\n');
    std::string_view contentType = input.substr(0, lineEnd);
    std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    std::string decoded = preview::decodeHtmlToUtf8(body, contentType);
    if (preview::toValidUtf8(decoded) != decoded) abort();
    std::string valid = preview::toValidUtf8(input);
    if (preview::toValidUtf8(valid) != valid) abort();
    return 0;
}
