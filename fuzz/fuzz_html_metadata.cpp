// A fetched page's HTML (made valid UTF-8 first, as the preview service does) read for its preview.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "preview/HtmlMetadata.hpp"
#include "preview/TextEncoding.hpp"

using namespace kestrun;

namespace {

bool isWebAddress(std::string url) {
    for (char& ch : url) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return url.starts_with("http://") || url.starts_with("https://");
}

// Counts code points by skipping continuation bytes (10xxxxxx): "é" is C3 A9 and counts as one.
// This holds for valid UTF-8.
std::size_t characters(const std::string& utf8) {
    std::size_t count = 0;
    for (unsigned char ch : utf8) count += (ch & 0xC0) != 0x80;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string html = preview::toValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    preview::LinkPreview found = preview::extractPreview(html, "https://page.example/articles/1?x=y");
    // The limits are in characters, not bytes; abort is what makes the fuzzer report a broken one.
    if (found.title && characters(*found.title) > preview::kMaxTitleCharacters) abort();
    if (found.description && characters(*found.description) > preview::kMaxDescriptionCharacters) abort();
    if (characters(found.siteName) > preview::kMaxSiteNameCharacters) abort();
    if (found.image && !isWebAddress(*found.image)) abort();
    return 0;
}
