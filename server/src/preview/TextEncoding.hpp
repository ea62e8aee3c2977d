#pragma once

#include <string>
#include <string_view>

namespace kestrun::preview {

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string toValidUtf8(std::string_view bytes);

// An HTML page's bytes as valid UTF-8. The character set comes from a byte order mark, the Content-Type
// header or a charset declaration near the start of the page, in that order; UTF-8 when none is named or
// the named one is unknown. Bytes that do not decode become U+FFFD.
std::string decodeHtmlToUtf8(std::string_view body, std::string_view contentType);

}  // namespace kestrun::preview
