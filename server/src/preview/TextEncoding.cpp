/*
 * Turns the bytes of a fetched page into valid UTF-8 whatever the page claims about itself.
 * decodeHtmlToUtf8 picks a character set, lets iconv convert when it is not UTF-8, and sends the
 * result through toValidUtf8 in every case, so callers get well-formed text even from a wrong
 * label. Damaged input costs replacement characters, not an error.
 */
#include "preview/TextEncoding.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace kestrun::preview {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::size_t kCharsetScanBytes = 1024;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return lower;
}

bool isLabelCharacter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.' ||
           ch == ':';
}

// The charset label following "charset" in lower-cased text, e.g. from `text/html; charset="latin1"` or
// `<meta charset=utf-8>`; empty when there is none. Only label characters are taken, so the result is safe
// to hand to iconv.
std::string charsetLabelIn(std::string_view lower) {
    // An occurrence without an equals sign after it, such as the word in running text, is passed
    // over and the search goes on.
    for (std::size_t at = lower.find("charset"); at != std::string_view::npos;
         at = lower.find("charset", at + 1)) {
        std::size_t pos = at + 7;
        while (pos < lower.size() && lower[pos] == ' ') ++pos;
        if (pos >= lower.size() || lower[pos] != '=') continue;
        ++pos;
        while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '"' || lower[pos] == '\'')) ++pos;
        // Takes at most 40 characters and stops at the first one outside the label set, such as a
        // closing quote or semicolon.
        std::size_t end = pos;
        while (end < lower.size() && end - pos < 40 && isLabelCharacter(lower[end])) ++end;
        if (end > pos) return std::string(lower.substr(pos, end - pos));
    }
    return {};
}

// Browsers read the Latin-1 and ASCII labels as windows-1252, and pages rely on it.
std::string iconvName(const std::string& label) {
    if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8") return "UTF-8";
    if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" ||
        label == "ascii" || label == "iso8859-1" || label == "windows-1252" || label == "cp1252") {
        return "WINDOWS-1252";
    }
    // Other labels go to iconv as they are; an empty one stays empty, which decodeHtmlToUtf8 reads
    // as UTF-8.
    return label;
}

// Converts with iconv; nothing when the character set is unknown to it.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset) {
    iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output;
    output.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    char* input = const_cast<char*>(bytes.data());
    std::size_t inputLeft = bytes.size();
    // iconv moves input forward and lowers inputLeft itself. E2BIG only means that the buffer
    // filled up, so the loop continues with an empty one.
    while (inputLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(converter, &input, &inputLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        output += kReplacement;  // an invalid or, at the end, incomplete sequence
        if (errno == EINVAL) break;
        // Skips one byte of the bad sequence; without this step iconv would stop at the same byte
        // forever.
        ++input;
        --inputLeft;
    }
    iconv_close(converter);
    return output;
}

}  // namespace

// Rebuilds each multi-byte character to check its value: E2 82 AC gives 2, then 0x82, then 0x20AC,
// which is above the minimum 0x800 and is copied. E2 82 41 stops after two bytes, so these become
// one U+FFFD and 0x41 is read next as a letter.
std::string toValidUtf8(std::string_view bytes) {
    std::string output;
    output.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            output += static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            codePoint = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            codePoint = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            codePoint = lead & 0x07u;
        }
        std::size_t taken = 1;
        while (length > 0 && taken < length && i + taken < bytes.size() &&
               (static_cast<std::uint8_t>(bytes[i + taken]) & 0xC0) == 0x80) {
            codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(bytes[i + taken]) & 0x3Fu);
            ++taken;
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and
        // values above 0x10FFFF are not allowed in UTF-8 either. A stray continuation byte has
        // length 0 and fails at once.
        bool valid = length > 0 && taken == length && codePoint >= minimum && codePoint <= 0x10FFFF &&
                     (codePoint < 0xD800 || codePoint > 0xDFFF);
        if (valid) {
            output.append(bytes.substr(i, length));
        } else {
            output += kReplacement;
        }
        i += taken;
    }
    return output;
}

std::string decodeHtmlToUtf8(std::string_view body, std::string_view contentType) {
    std::string charset;
    // A byte order mark outranks any label and is cut off so that it does not end up in the text.
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
        charset = "UTF-8";
    } else if (body.starts_with("\xFE\xFF")) {
        body.remove_prefix(2);
        charset = "UTF-16BE";
    } else if (body.starts_with("\xFF\xFE")) {
        body.remove_prefix(2);
        charset = "UTF-16LE";
    } else {
        std::string label = charsetLabelIn(lowerCase(contentType));
        // The page itself is searched only when the header names nothing, and only near its start.
        if (label.empty()) label = charsetLabelIn(lowerCase(body.substr(0, kCharsetScanBytes)));
        charset = iconvName(label);
    }
    if (charset.empty() || charset == "UTF-8") return toValidUtf8(body);
    auto converted = convertToUtf8(body, charset);
    // An unknown character set falls back to reading the original bytes as UTF-8.
    return converted ? toValidUtf8(*converted) : toValidUtf8(body);
}

}  // namespace kestrun::preview
