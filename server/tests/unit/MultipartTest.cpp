/*
 * Exercises the multipart/form-data reader that finds one named file field in a request body and
 * streams its content to an output. Small helpers assemble bodies around a fixed boundary, and
 * copy runs them through copyFilePart, collecting both the description of the part and the bytes
 * written. The cases cover field and header forms, broken framing, delimiters split between reads,
 * and the size limit. multipartBoundary, which takes the boundary out of the Content-Type header,
 * is tested separately at the end.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "api/Multipart.hpp"
#include "domain/Crypto.hpp"
#include "domain/Refusal.hpp"

using kestrun::api::copyFilePart;
using kestrun::api::FilePart;
using kestrun::api::multipartBoundary;
using kestrun::domain::Refusal;

namespace {

const std::string kBoundary = "----grenze42";

// The CRLF after the content belongs to the next delimiter and not to the file. A part is
// therefore complete only when another part or closing() follows it.
std::string part(const std::string& headers, const std::string& content) {
    return "--" + kBoundary + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}

std::string closing() { return "--" + kBoundary + "--\r\n"; }

struct Copied {
    FilePart part;
    std::string bytes;
};

Copied copy(const std::string& body) {
    std::istringstream in(body);
    std::ostringstream out;
    Copied copied;
    copied.part = copyFilePart(in, kBoundary, "file", out);
    copied.bytes = out.str();
    return copied;
}

// Returns the refusal text, or a marker that equals none of the expected messages, so a body that
// is wrongly accepted shows up as a plain mismatch. Other exception types pass through and fail
// the test.
std::string refusal(const std::string& body) {
    try {
        copy(body);
    } catch (const Refusal& error) {
        return error.what();
    }
    return "(accepted)";
}

const char* const kMalformed = "Der Upload ist kein gültiges multipart/form-data.";

}  // namespace

TEST(Multipart, FindsTheFilePartAmongOthers) {
    struct Case {
        const char* name;
        std::string body;
        std::string filename, type, content;
    };
    // The length 30 is given because the literal contains a zero byte, which would otherwise end
    // the string after "PNG". The tail is a line break, "--" and the first six characters of the
    // boundary, then 0xff: a delimiter that breaks off halfway and must come out as content.
    const std::string binary =
        std::string("PNG\0\r\n--not-the-boundary\r\n\r\n--", 30) + kBoundary.substr(0, 6) + "\xff";
    // The second case also shows that header names match in any case, that name and filename may
    // come without quotes, and that the type is lowercased and loses its parameters: "Text/Plain;
    // charset=utf-8" becomes "text/plain". A missing filename or type is reported as an empty
    // string.
    const std::vector<Case> cases = {
        {"one part",
         part("Content-Disposition: form-data; name=\"file\"; filename=\"bild.png\"\r\nContent-Type: "
              "image/png",
              "inhalt") +
             closing(),
         "bild.png", "image/png", "inhalt"},
        {"preamble, other fields and epilogue",
         "Vorwort\r\n" + part("Content-Disposition: form-data; name=\"text\"", "hallo") +
             part("content-disposition: form-data; name=file; filename=a.txt\r\ncontent-type: Text/Plain; "
                  "charset=utf-8",
                  "abc") +
             part("Content-Disposition: form-data; name=\"x\"", "") + closing() + "Nachwort",
         "a.txt", "text/plain", "abc"},
        {"bytes that look like delimiters",
         part("Content-Disposition: form-data; name=\"file\"", binary) + closing(), "", "", binary},
        {"empty content",
         part("Content-Disposition: form-data; name=\"file\"; filename=\"leer\"", "") + closing(), "leer", "",
         ""},
        {"padding after the delimiter",
         "--" + kBoundary + " \t\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nx\r\n" + closing(),
         "", "", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Copied copied = copy(c.body);
        EXPECT_EQ(copied.part.filename, c.filename);
        EXPECT_EQ(copied.part.content_type, c.type);
        EXPECT_EQ(copied.bytes, c.content);
        EXPECT_EQ(copied.part.size, c.content.size());
        // The digest is computed while the content is streamed out, so comparing it with hashToken
        // over the expected bytes shows that exactly the file's bytes were hashed, without the
        // delimiter's line break.
        EXPECT_EQ(copied.part.sha256, kestrun::domain::hashToken(c.content));
    }
}

TEST(Multipart, ReadsFileNamesInTheirForms) {
    struct Case {
        std::string disposition;
        std::string filename;
    };
    // A backslash escapes a quote but stays literal in a Windows path, and %22 is read as a quote.
    // An extended filename* wins over filename and is converted to UTF-8: %E4 in ISO-8859-1
    // becomes the two bytes C3 A4. If its charset is not supported or its percent escape is cut
    // short, the plain filename is used instead of refusing the upload.
    const std::vector<Case> cases = {
        {"form-data; name=\"file\"; filename=\"plain.txt\"", "plain.txt"},
        {"form-data; name=\"file\"; filename=\"a;b=c.txt\"", "a;b=c.txt"},
        {"form-data; name=\"file\"; filename=\"Zitat %22hallo%22.txt\"", "Zitat \"hallo\".txt"},
        {"form-data; name=\"file\"; filename=\"Zitat \\\"hallo\\\".txt\"", "Zitat \"hallo\".txt"},
        {"form-data; name=\"file\"; filename=\"C:\\Users\\anna\\bild.png\"", "C:\\Users\\anna\\bild.png"},
        {"form-data; name=\"file\"; filename=\"euro.txt\"; filename*=UTF-8''%E2%82%AC%20preis.txt",
         "\xE2\x82\xAC preis.txt"},
        {"form-data; filename*=iso-8859-1'de'%E4rger.txt; name=\"file\"", "\xC3\xA4rger.txt"},
        {"form-data; name=\"file\"; filename=\"ersatz.txt\"; filename*=KOI8-R''%C1", "ersatz.txt"},
        {"form-data; name=\"file\"; filename=\"ersatz.txt\"; filename*=UTF-8''%E2%8", "ersatz.txt"},
        {"form-data; name=\"file\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition);
        Copied copied = copy(part("Content-Disposition: " + c.disposition, "x") + closing());
        EXPECT_EQ(copied.part.filename, c.filename);
    }
}

TEST(Multipart, RefusesBrokenBodies) {
    // A valid header, so that in the cases using it the refusal comes from the framing or the
    // number of parts.
    const std::string file = "Content-Disposition: form-data; name=\"file\"; filename=\"a\"";
    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    // Broken framing gives the general message, while well-formed bodies with no file field or
    // with two get their own. A lone closing delimiter is such a well-formed body with no parts.
    // The 20000 byte header is correct in syntax and is refused for its size, which keeps a header
    // block from growing without bound.
    const std::vector<Case> cases = {
        {"empty body", "", kMalformed},
        {"no delimiter at all", "nur Text ohne Grenze", kMalformed},
        {"cut off inside the content", "--" + kBoundary + "\r\n" + file + "\r\n\r\nhalb", kMalformed},
        {"cut off after a part", part(file, "x"), kMalformed},
        {"header block never ends", "--" + kBoundary + "\r\n" + file + "\r\n", kMalformed},
        {"part without headers", "--" + kBoundary + "\r\n\r\nfrei\r\n" + part(file, "y") + closing(),
         kMalformed},
        {"header line without colon", part("Content-Disposition form-data", "x") + closing(), kMalformed},
        {"disposition that is not form-data",
         part("Content-Disposition: attachment; name=\"file\"", "x") + closing(), kMalformed},
        {"unclosed quote", part("Content-Disposition: form-data; name=\"file", "x") + closing(), kMalformed},
        {"text glued to the delimiter", "--" + kBoundary + "X\r\n" + file + "\r\n\r\nx\r\n" + closing(),
         kMalformed},
        {"endless part headers",
         "--" + kBoundary + "\r\n" + file + "\r\nX-Lang: " + std::string(20000, 'a') + "\r\n\r\nx\r\n" +
             closing(),
         kMalformed},
        {"no file field", part("Content-Disposition: form-data; name=\"text\"", "x") + closing(),
         "Das Feld \"file\" fehlt."},
        {"only the closing delimiter", closing(), "Das Feld \"file\" fehlt."},
        {"two files", part(file, "eins") + part(file, "zwei") + closing(),
         "Bitte sende nur eine Datei im Feld \"file\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.body), c.error);
    }
}

TEST(Multipart, StreamsLargeFilesAcrossReadChunks) {
    const std::string headers = "Content-Disposition: form-data; name=\"file\"; filename=\"gross.log\"";
    // Offset of the first content byte in the body: the size of an empty part without the two
    // bytes of its trailing CRLF.
    const std::size_t contentStart = part(headers, "").size() - 2;
    std::string content;
    // Each line ends in CRLF and "--", the start of a delimiter, so the search meets false starts
    // throughout the 300 KiB.
    for (int i = 0; content.size() < 300 * 1024; ++i) content += "Zeile " + std::to_string(i) + "\r\n--";
    // Most of a delimiter ends right where the first 64 KiB read of the body ends.
    std::string almostDelimiter = "\r\n--" + kBoundary.substr(0, kBoundary.size() - 1);
    // Subtracting contentStart turns an offset in the body into one in the content. The 15 bytes
    // then end 3 bytes past the 64 KiB mark, so 12 lie before it and 3 after. A reader that
    // forgets a partial match between two reads would lose or misplace these bytes.
    content.insert(64 * 1024 - contentStart - almostDelimiter.size() + 3, almostDelimiter);
    Copied copied = copy(part(headers, content) + closing());
    EXPECT_EQ(copied.bytes, content);
    EXPECT_EQ(copied.part.size, content.size());
    EXPECT_EQ(copied.part.sha256, kestrun::domain::hashToken(content));
    // head holds the first 512 bytes of the content, independent of how the body was split into
    // reads.
    EXPECT_EQ(copied.part.head, content.substr(0, 512));
}

TEST(Multipart, TheLimitIsTheFilesNotTheBodys) {
    const std::string file = "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"";
    const std::string other = "Content-Disposition: form-data; name=\"text\"";
    // Across read chunks too: the file part starts after a large other part.
    const std::string filler(100 * 1024, 'f');
    struct Case {
        std::size_t fileBytes;
        std::size_t limit;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {1000, 1000, true},
        {1001, 1000, false},
        {200 * 1024, 200 * 1024, true},
        {200 * 1024 + 1, 200 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes, limit " + std::to_string(c.limit));
        const std::string content(c.fileBytes, 'x');
        std::istringstream in(part(other, filler) + part(file, content) + closing());
        std::ostringstream out;
        if (c.accepted) {
            EXPECT_EQ(copyFilePart(in, kBoundary, "file", out, c.limit).size, c.fileBytes);
            EXPECT_EQ(out.str(), content);
            continue;
        }
        try {
            copyFilePart(in, kBoundary, "file", out, c.limit);
            ADD_FAILURE() << "accepted";
        } catch (const Refusal& error) {
            EXPECT_EQ(error.kind(), kestrun::domain::RefusalKind::TooLarge);
            // The limit is worded in the unit that fits: 1000 stays in bytes, and 204800 is 200
            // times 1024 and becomes 200 KiB.
            EXPECT_EQ(std::string(error.what()), c.limit == 1000
                                                     ? "Die Datei ist zu groß (höchstens 1000 Bytes)."
                                                     : "Die Datei ist zu groß (höchstens 200 KiB).");
        }
        // What was written stays below the limit: the copy stops as soon as the file passes it.
        EXPECT_LE(out.str().size(), c.limit);
    }
}

TEST(Multipart, BoundaryComesFromTheContentType) {
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=abc123"), "abc123");
    EXPECT_EQ(multipartBoundary("Multipart/Form-Data;boundary=\"mit leerzeichen\""), "mit leerzeichen");
    EXPECT_EQ(multipartBoundary("multipart/form-data; charset=utf-8; BOUNDARY=----x"), "----x");
    struct Case {
        std::string contentType;
        std::string error;
    };
    // A wrong or missing media type asks for multipart/form-data, whereas the right type with an
    // unusable boundary counts as malformed. Unusable means absent, empty or too long: 71
    // characters is one above the MIME maximum of 70.
    const std::vector<Case> refused = {
        {"", "Bitte sende die Datei als multipart/form-data."},
        {"application/json", "Bitte sende die Datei als multipart/form-data."},
        {"multipart/mixed; boundary=abc", "Bitte sende die Datei als multipart/form-data."},
        {"multipart/form-data", kMalformed},
        {"multipart/form-data; boundary=", kMalformed},
        {"multipart/form-data; boundary=" + std::string(71, 'b'), kMalformed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.contentType);
        try {
            multipartBoundary(c.contentType);
            ADD_FAILURE() << "accepted";
        } catch (const Refusal& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}
