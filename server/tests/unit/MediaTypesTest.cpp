/*
 * Checks how a file's type is decided and what becomes of it. The first bytes are sniffed, an
 * upload falls back to the client's claim where the bytes show nothing, and the type is then
 * mapped to an extension. From that extension comes the type to serve, and from this whether it is
 * shown inline. The tests are tables of cases, traced by name or type so that a failure points to
 * its row.
 */
#include <gtest/gtest.h>

#include <optional>

#include "media/MediaTypes.hpp"

using namespace kestrun::media;

namespace {

// Takes ints because values such as 0x89 do not fit a signed char in a braced list. It can also
// hold zero bytes, at which a plain literal would end.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// Builds the start of an ISO media file: a four-byte box size, "ftyp" and the brand. The brand
// alone separates mp4, quicktime, m4a and avif.
std::string isoMedia(const std::string& brand) {
    return bytes({0, 0, 0, 0x20}) + "ftyp" + brand + "\0\0\0\0";
}

}  // namespace

TEST(MediaTypes, BytesShowTheType) {
    struct Case {
        const char* name;
        std::string head;
        std::optional<std::string> type;
    };
    // Container formats need a look past their first bytes: RIFF holds both webp and wav, told
    // apart at offset 8, and EBML needs its document type. The RIFF literals state their length of
    // 16 because they contain zero bytes. The mp3 and aac frames start alike and differ in the
    // layer bits of the second byte, 01 in FB and 00 in F1. Markup such as svg and html yields no
    // type.
    const std::vector<Case> cases = {
        {"png", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}), "image/png"},
        {"jpeg", bytes({0xFF, 0xD8, 0xFF, 0xE0}), "image/jpeg"},
        {"gif 89a", "GIF89a\x01\x00", "image/gif"},
        {"gif 87a", "GIF87a", "image/gif"},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "audio/wav"},
        {"mp4", isoMedia("isom"), "video/mp4"},
        {"quicktime", isoMedia("qt  "), "video/quicktime"},
        {"m4a", isoMedia("M4A "), "audio/mp4"},
        {"avif", isoMedia("avif"), "image/avif"},
        {"heic is not shown by browsers", isoMedia("heic"), std::nullopt},
        {"webm", bytes({0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x82, 0x84}) + "webm", "video/webm"},
        {"matroska", bytes({0x1A, 0x45, 0xDF, 0xA3, 0x93, 0x42, 0x82, 0x88}) + "matroska",
         "video/x-matroska"},
        {"ebml of another kind", bytes({0x1A, 0x45, 0xDF, 0xA3, 0x93}), std::nullopt},
        {"ogg vorbis", "OggS\0\x02" + std::string(22, '\0') + "\x01vorbis", "audio/ogg"},
        {"ogg theora", "OggS\0\x02" + std::string(22, '\0') + "\x80theora", "video/ogg"},
        {"flac", "fLaC\0\0\0\x22", "audio/flac"},
        {"mp3 with tag", "ID3\x04\0\0", "audio/mpeg"},
        {"mp3 frame", bytes({0xFF, 0xFB, 0x90, 0x64}), "audio/mpeg"},
        {"aac frame is not mp3", bytes({0xFF, 0xF1, 0x50, 0x80}), std::nullopt},
        {"pdf", "%PDF-1.7\n", "application/pdf"},
        {"text", "Hallo, das ist Text.", std::nullopt},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", std::nullopt},
        {"html", "<!DOCTYPE html><script>alert(1)</script>", std::nullopt},
        {"too short for png", bytes({0x89, 'P', 'N'}), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sniffedType(c.head), c.type);
    }
}

TEST(MediaTypes, UploadTypeTrustsBytesBeforeTheClient) {
    const std::string png = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    struct Case {
        const char* name;
        std::string head, claimed, type;
    };
    // A claim counts only when the bytes show nothing. It must then have the plain form
    // type/subtype, without blanks or parameters; the one of 132 characters is too long. Claims of
    // image, audio or video are refused as well, since real files of these kinds would be expected
    // to show it in their bytes. What fails becomes application/octet-stream.
    const std::vector<Case> cases = {
        {"bytes win over the claim", png, "application/pdf", "image/png"},
        {"claim of a type the bytes cannot show", "PK\x03\x04", "application/zip", "application/zip"},
        {"claim is lower-cased", "x", "Text/Plain", "text/plain"},
        {"fake image", "nur Text", "image/png", "application/octet-stream"},
        {"fake svg", "<svg onload=alert(1)>", "image/svg+xml", "application/octet-stream"},
        {"fake video", "nur Text", "video/mp4", "application/octet-stream"},
        {"fake audio", "nur Text", "audio/mpeg", "application/octet-stream"},
        {"html stays what it claims but is never served as such", "<html>", "text/html", "text/html"},
        {"no claim", "x", "", "application/octet-stream"},
        {"malformed claim", "x", "text", "application/octet-stream"},
        {"claim with blanks", "x", "text/ plain", "application/octet-stream"},
        {"claim with parameters", "x", "text/plain;charset=utf-8", "application/octet-stream"},
        {"overlong claim", "x", "application/" + std::string(120, 'x'), "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uploadType(c.head, c.claimed), c.type);
    }
}

TEST(MediaTypes, TypesMapToExtensionsAndBack) {
    struct Case {
        const char* type;
        const char* extension;
        const char* served;
        bool shownInline;
    };
    // The way back from the extension can lose the type on purpose: text/html is stored as "bin"
    // and comes back as application/octet-stream, so it is not served as a page. Pdf and plain
    // text keep their type but are not shown inline.
    const std::vector<Case> cases = {
        {"image/png", "png", "image/png", true},
        {"image/jpeg", "jpg", "image/jpeg", true},
        {"video/mp4", "mp4", "video/mp4", true},
        {"audio/mpeg", "mp3", "audio/mpeg", true},
        {"application/pdf", "pdf", "application/pdf", false},
        {"text/plain", "txt", "text/plain; charset=utf-8", false},
        {"text/html", "bin", "application/octet-stream", false},
        {"image/svg+xml", "bin", "application/octet-stream", false},
        {"application/octet-stream", "bin", "application/octet-stream", false},
        {"application/x-unbekannt", "bin", "application/octet-stream", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(extensionFor(c.type), c.extension);
        // Looks up the extension, not the original type, so the served type depends on nothing
        // else.
        EXPECT_EQ(servedTypeOf(c.extension), c.served);
        EXPECT_EQ(servedInline(c.served), c.shownInline);
    }
    // Only known extensions have a served type, and the lookup is case-sensitive: "png" is known,
    // "PNG" is not.
    for (const char* foreign : {"html", "svg", "js", "exe", "", "PNG"}) {
        EXPECT_FALSE(servedTypeOf(foreign).has_value()) << foreign;
    }
}
