/*
 * Tells a file's type from its leading bytes and maps types to stored extensions and those back to
 * the Content-Type for serving. Recognised bytes win over the client's claim, which counts only
 * for kinds that are not image, video or audio. Both mappings read one constant table, so a type
 * without a row there ends as "bin" and is served as plain bytes. There is no other state, and the
 * functions can be called in any order.
 */
#include "media/MediaTypes.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrun::media {
namespace {

// Searched by `type` in one direction and by `extension` in the other, first match wins, so
// neither may occur twice.
struct KnownType {
    std::string_view type;
    std::string_view extension;
    // Differs from `type` only for text, which gains a charset.
    std::string_view served;
};

// SVG and HTML are missing on purpose: a page served from our origin could run script.
constexpr std::array<KnownType, 18> kKnownTypes = {{
    {"image/png", "png", "image/png"},
    {"image/jpeg", "jpg", "image/jpeg"},
    {"image/gif", "gif", "image/gif"},
    {"image/webp", "webp", "image/webp"},
    {"image/avif", "avif", "image/avif"},
    {"video/mp4", "mp4", "video/mp4"},
    {"video/quicktime", "mov", "video/quicktime"},
    {"video/webm", "webm", "video/webm"},
    {"video/x-matroska", "mkv", "video/x-matroska"},
    {"video/ogg", "ogv", "video/ogg"},
    {"audio/ogg", "ogg", "audio/ogg"},
    {"audio/mpeg", "mp3", "audio/mpeg"},
    {"audio/mp4", "m4a", "audio/mp4"},
    {"audio/wav", "wav", "audio/wav"},
    {"audio/flac", "flac", "audio/flac"},
    {"application/pdf", "pdf", "application/pdf"},
    {"application/zip", "zip", "application/zip"},
    {"text/plain", "txt", "text/plain; charset=utf-8"},
}};

constexpr std::string_view kUnknownType = "application/octet-stream";
// Has no row in the table, so `servedTypeOf` handles it in a branch of its own.
constexpr std::string_view kUnknownExtension = "bin";

// The size check must come first: `substr` throws when the offset lies past the end. A head that
// is too short simply does not match.
bool at(std::string_view head, std::size_t offset, std::string_view bytes) {
    return head.size() >= offset + bytes.size() && head.substr(offset, bytes.size()) == bytes;
}

bool contains(std::string_view head, std::string_view bytes) {
    return head.find(bytes) != std::string_view::npos;
}

// An MPEG audio layer III frame header without an ID3 tag in front of it.
bool mpegAudioFrame(std::string_view head) {
    if (head.size() < 3) return false;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    // The sync is eleven set bits; the checks below drop reserved values. FF FB 90 passes: version
    // bits 3, layer bits 1, bitrate 9, sample rate 0. FF FE, the start of UTF-16 text, fails
    // because its layer bits are 3.
    bool sync = byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0;
    bool version = ((byte(1) >> 3) & 0x03) != 0x01;
    bool layerThree = ((byte(1) >> 1) & 0x03) == 0x01;
    bool bitrate = (byte(2) >> 4) != 0x0F;
    bool sampleRate = ((byte(2) >> 2) & 0x03) != 0x03;
    return sync && version && layerThree && bitrate && sampleRate;
}

// ISO base media files name their kind in the brand of the "ftyp" box.
std::optional<std::string> isoMediaType(std::string_view head) {
    // A four-byte box size precedes "ftyp", and the brand fills bytes 8 to 11, hence the minimum
    // of 12.
    if (!at(head, 4, "ftyp") || head.size() < 12) return std::nullopt;
    std::string_view brand = head.substr(8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
    if (brand == "qt  ") return "video/quicktime";
    if (brand == "M4A " || brand == "M4B ") return "audio/mp4";
    // Without this line, HEIF images would fall through to "video/mp4" below.
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return std::nullopt;
    return "video/mp4";
}

bool tokenCharacter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
}

bool token(std::string_view text) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (!tokenCharacter(ch)) return false;
    }
    return true;
}

bool shownInlineByClients(std::string_view type) {
    return type.starts_with("image/") || type.starts_with("video/") || type.starts_with("audio/");
}

}  // namespace

std::optional<std::string> sniffedType(std::string_view head) {
    if (at(head, 0, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (at(head, 0, "\xFF\xD8\xFF")) return "image/jpeg";
    if (at(head, 0, "GIF87a") || at(head, 0, "GIF89a")) return "image/gif";
    // RIFF is a shared container: bytes 4 to 7 hold a size, and the kind follows at 8.
    if (at(head, 0, "RIFF") && at(head, 8, "WEBP")) return "image/webp";
    if (at(head, 0, "RIFF") && at(head, 8, "WAVE")) return "audio/wav";
    if (auto iso = isoMediaType(head)) return iso;
    // WebM and Matroska share this signature, so the document type's name is searched for in the
    // whole head.
    if (at(head, 0, "\x1A\x45\xDF\xA3")) {
        if (contains(head, "webm")) return "video/webm";
        if (contains(head, "matroska")) return "video/x-matroska";
        return std::nullopt;
    }
    if (at(head, 0, "OggS")) return contains(head, "\x80theora") ? "video/ogg" : "audio/ogg";
    if (at(head, 0, "fLaC")) return "audio/flac";
    if (at(head, 0, "ID3") || mpegAudioFrame(head)) return "audio/mpeg";
    if (at(head, 0, "%PDF-")) return "application/pdf";
    return std::nullopt;
}

// A second slash fails as well, since "/" is not a token character; so does "text/plain;
// charset=utf-8", because of the ";" and the space.
bool wellFormedType(std::string_view type) {
    auto slash = type.find('/');
    return type.size() <= 127 && slash != std::string_view::npos && token(type.substr(0, slash)) &&
           token(type.substr(slash + 1));
}

std::string uploadType(std::string_view head, std::string_view claimedType) {
    if (auto sniffed = sniffedType(head)) return *sniffed;
    std::string claimed(claimedType);
    // Lower-casing has to precede the prefix test, which is case-sensitive: "Image/SVG+XML"
    // becomes "image/svg+xml" and ends as "application/octet-stream". The `unsigned char`
    // parameter keeps bytes above 0x7F from reaching `tolower` as negative values, which is
    // undefined.
    std::transform(claimed.begin(), claimed.end(), claimed.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (wellFormedType(claimed) && !shownInlineByClients(claimed)) return claimed;
    return std::string(kUnknownType);
}

std::string extensionFor(std::string_view type) {
    for (const auto& known : kKnownTypes) {
        if (known.type == type) return std::string(known.extension);
    }
    return std::string(kUnknownExtension);
}

std::optional<std::string> servedTypeOf(std::string_view extension) {
    if (extension == kUnknownExtension) return std::string(kUnknownType);
    for (const auto& known : kKnownTypes) {
        if (known.extension == extension) return std::string(known.served);
    }
    return std::nullopt;
}

bool servedInline(std::string_view servedType) { return shownInlineByClients(servedType); }

}  // namespace kestrun::media
