/*
 * Reads a multipart/form-data upload as a stream and copies one file part to an output while
 * hashing it. copyFilePart drives a PartReader, which alternates between three steps: read to a
 * delimiter, ask whether a part follows, read that part's header block. The header block goes
 * through parsePartHeaders, which shares parseHeaderValue with the check of the request's own
 * Content-Type. The reader keeps its position between the steps, so their order matters. Malformed
 * input ends in a Refusal.
 */
#include "api/Multipart.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <vector>

#include "domain/Crypto.hpp"
#include "domain/Refusal.hpp"
#include "media/MediaTypes.hpp"
#include "media/UploadLimit.hpp"

namespace kestrun::api {
namespace {

using domain::Refusal;
using domain::RefusalKind;

constexpr std::size_t kChunkBytes = 64 * 1024;
// Bounds how far the buffer grows while the end of a part's headers is still missing.
constexpr std::size_t kMaxPartHeaderBytes = 16 * 1024;
// RFC 2046 allows a boundary of at most 70 characters.
constexpr std::size_t kMaxBoundaryLength = 70;

[[noreturn]] void refuseMalformed() {
    throw Refusal(RefusalKind::BadRequest, "Der Upload ist kein gültiges multipart/form-data.");
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    // A text of blanks only has no first character to cut from; without this return, substr would
    // throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Turns each "%XX" into one byte, so "%C3%A4" becomes the two bytes C3 A4. A cut-off or non-hex
// escape, such as "%4" at the end, makes the whole text unreadable.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Latin-1 bytes equal the first 256 Unicode code points, so two UTF-8 bytes are enough. 0xE4 gives
// 0xC0 | 3 = 0xC3 and 0x80 | 0x24 = 0xA4.
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

// The extended form `charset'language'percent-encoded`; UTF-8 and ISO-8859-1 are understood.
std::optional<std::string> extendedValue(std::string_view text) {
    // In UTF-8''%C3%A4.png the quotes split off the charset, an empty language, which is skipped,
    // and the encoded name.
    auto first = text.find('\'');
    auto second = first == std::string_view::npos ? first : text.find('\'', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string charset = lower(text.substr(0, first));
    auto decoded = percentDecoded(text.substr(second + 1));
    if (!decoded) return std::nullopt;
    if (charset == "utf-8") return decoded;
    if (charset == "iso-8859-1") return latin1ToUtf8(*decoded);
    return std::nullopt;
}

// Browsers write a double quote in a file name as "%22" and line breaks as "%0D" and "%0A".
std::string browserEscapesDecoded(std::string_view text) {
    // Only these three codes are decoded. Browsers leave other percent signs as typed, so "100%41"
    // must stay as it is. '\0' stands for "no escape here".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view rest = text.substr(i);
        std::string code = rest.size() >= 3 && rest[0] == '%' ? lower(rest.substr(1, 2)) : "";
        char decoded = code == "22" ? '"' : code == "0d" ? '\r' : code == "0a" ? '\n' : '\0';
        if (decoded != '\0') {
            out += decoded;
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the copy needs from a part's headers. The name parameter must be present, while the other
// two stay empty when the part doesn't give them.
struct PartHeaders {
    std::string name;
    std::string filename;
    std::string content_type;
};

// Works in two passes: first it joins folded lines into name and value pairs, then it reads the
// two headers that matter. Other headers are ignored once they have the form "name: value".
PartHeaders parsePartHeaders(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(start, end - start);
        // For the last line this lands beyond the block's end, which stops the loop.
        start = end + 2;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            if (fields.empty()) refuseMalformed();
            fields.back().second += " " + std::string(trimmed(line));  // a folded line continues the last
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) refuseMalformed();
        fields.emplace_back(lower(trimmed(line.substr(0, colon))),
                            std::string(trimmed(line.substr(colon + 1))));
    }
    PartHeaders headers;
    bool disposition = false;
    for (const auto& [name, value] : fields) {
        if (name == "content-type") {
            auto parsed = parseHeaderValue(value);
            if (!parsed) refuseMalformed();
            headers.content_type = parsed->value;
        } else if (name == "content-disposition") {
            auto parsed = parseHeaderValue(value);
            if (!parsed || parsed->value != "form-data" || !parsed->parameters.contains("name")) {
                refuseMalformed();
            }
            disposition = true;
            headers.name = parsed->parameters.at("name");
            std::optional<std::string> extended;
            if (auto it = parsed->parameters.find("filename*"); it != parsed->parameters.end()) {
                extended = extendedValue(it->second);
            }
            // The extended name wins wherever it stands in the header. If its charset or escapes
            // can't be read, the plain file name is used instead.
            if (extended) {
                headers.filename = *extended;
            } else if (auto it = parsed->parameters.find("filename"); it != parsed->parameters.end()) {
                headers.filename = browserEscapesDecoded(it->second);
            }
        }
    }
    // Also catches the empty block that readHeaderBlock returns for a part without headers.
    if (!disposition) refuseMalformed();
    return headers;
}

// Reads the body in chunks and finds the delimiters between parts. The body is read as if it began with a
// line break, so the first delimiter needs no case of its own.
class PartReader {
  public:
    // The delimiter includes the line break before the dashes, so that break isn't handed out as
    // part of the file's bytes. The stream is only referenced and must outlive the reader.
    PartReader(std::istream& in, const std::string& boundary)
        : in_(in), delimiter_("\r\n--" + boundary), buffer_("\r\n") {}

    // Hands every byte up to the next delimiter to `sink` and steps over the delimiter.
    void readToDelimiter(const std::function<void(std::string_view)>& sink) {
        for (;;) {
            auto found = buffer_.find(delimiter_, position_);
            if (found != std::string::npos) {
                sink(std::string_view(buffer_).substr(position_, found - position_));
                position_ = found + delimiter_.size();
                return;
            }
            // The end of the buffer may hold the start of a delimiter; it waits for the next chunk.
            std::size_t keep = delimiter_.size() - 1;
            // With boundary "abc" the delimiter has 7 bytes and 6 are kept back. Of 100 unread
            // bytes, 94 go to the sink now.
            if (buffer_.size() - position_ > keep) {
                std::size_t until = buffer_.size() - keep;
                sink(std::string_view(buffer_).substr(position_, until - position_));
                position_ = until;
            }
            // The body ended before a delimiter came. The sink may already have received bytes by
            // then.
            if (!fill()) refuseMalformed();
        }
    }

    // After a delimiter: false when it closed the body ("--"), true when a part follows.
    bool partFollows() {
        if (!ensure(2)) refuseMalformed();
        // Two dashes after the delimiter mark the last one; anything behind them is not looked at.
        if (buffer_.compare(position_, 2, "--") == 0) return false;
        for (;;) {  // white space may pad the delimiter line
            if (!ensure(1)) refuseMalformed();
            char ch = buffer_[position_];
            if (ch != ' ' && ch != '\t') break;
            ++position_;
        }
        if (!ensure(2) || buffer_.compare(position_, 2, "\r\n") != 0) refuseMalformed();
        position_ += 2;
        return true;
    }

    // The part's header lines, without the empty line that ends them.
    std::string readHeaderBlock() {
        if (!ensure(2)) refuseMalformed();
        // A part without headers has its empty line right here, so the search for a double line
        // break below would run on into the content.
        if (buffer_.compare(position_, 2, "\r\n") == 0) {
            position_ += 2;
            return "";
        }
        for (;;) {
            auto end = buffer_.find("\r\n\r\n", position_);
            if (end != std::string::npos) {
                std::string block = buffer_.substr(position_, end - position_);
                position_ = end + 4;
                // Needed besides the check below: one chunk holds 64 KiB, so an oversized block
                // can arrive complete in a single read.
                if (block.size() > kMaxPartHeaderBytes) refuseMalformed();
                return block;
            }
            if (buffer_.size() - position_ > kMaxPartHeaderBytes || !fill()) refuseMalformed();
        }
    }

  private:
    // Drops the consumed bytes and appends the next chunk. This moves the buffer's content, so
    // offsets and views taken before the call no longer hold. Returns false when the stream gives
    // no more bytes.
    bool fill() {
        buffer_.erase(0, position_);
        position_ = 0;
        std::size_t old = buffer_.size();
        buffer_.resize(old + kChunkBytes);
        in_.read(buffer_.data() + old, static_cast<std::streamsize>(kChunkBytes));
        buffer_.resize(old + static_cast<std::size_t>(in_.gcount()));
        return buffer_.size() > old;
    }

    bool ensure(std::size_t bytes) {
        while (buffer_.size() - position_ < bytes) {
            if (!fill()) return false;
        }
        return true;
    }

    std::istream& in_;
    std::string delimiter_;
    std::string buffer_;
    // Everything before this index is consumed; it stays at or below the buffer's size, which the
    // subtractions above rely on.
    std::size_t position_ = 0;
};

}  // namespace

// Cuts at ";" and "=" from left to right, with `at` on a ";" or at the end when a round starts.
// For form-data; name="a;b" the value is "form-data" and name is a;b, since a ";" inside quotes
// doesn't split.
std::optional<HeaderValue> parseHeaderValue(std::string_view text) {
    HeaderValue result;
    std::size_t at = text.find(';');
    result.value = lower(trimmed(text.substr(0, at)));
    while (at != std::string_view::npos && at < text.size()) {
        ++at;  // past ";"
        std::size_t nameEnd = text.find_first_of("=;", at);
        std::string name = lower(trimmed(text.substr(at, nameEnd - at)));
        if (nameEnd == std::string_view::npos || text[nameEnd] == ';') {
            at = nameEnd;  // a parameter without a value is ignored
            continue;
        }
        at = nameEnd + 1;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::string value;
        if (at < text.size() && text[at] == '"') {
            // Only an escaped quote is unescaped: file names from some systems hold literal backslashes.
            std::size_t i = at + 1;
            for (; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') ++i;
                value += text[i];
            }
            if (i >= text.size()) return std::nullopt;  // the quote is never closed
            at = text.find(';', i + 1);
            // Only blanks may stand between the closing quote and the next ";".
            if (!trimmed(text.substr(i + 1, at - (i + 1))).empty()) return std::nullopt;
        } else {
            std::size_t end = text.find(';', at);
            value = std::string(trimmed(text.substr(at, end - at)));
            at = end;
        }
        // The first of several parameters with the same name wins.
        if (!name.empty() && !result.parameters.contains(name)) result.parameters.emplace(name, value);
    }
    return result;
}

std::string multipartBoundary(std::string_view contentType) {
    auto parsed = parseHeaderValue(contentType);
    if (!parsed || parsed->value != "multipart/form-data") {
        throw Refusal(RefusalKind::BadRequest, "Bitte sende die Datei als multipart/form-data.");
    }
    auto it = parsed->parameters.find("boundary");
    // An empty boundary would make any line starting with "--" a delimiter.
    if (it == parsed->parameters.end() || it->second.empty() || it->second.size() > kMaxBoundaryLength ||
        it->second.find_first_of("\r\n") != std::string::npos) {
        refuseMalformed();
    }
    return it->second;
}

// Bytes reach `out` before the body is known to be complete, so after an exception the caller has
// to discard what was written.
FilePart copyFilePart(std::istream& body, const std::string& boundary, std::string_view field,
                      std::ostream& out, std::uint64_t maxBytes) {
    PartReader reader(body, boundary);
    reader.readToDelimiter([](std::string_view) {});  // the preamble
    std::optional<FilePart> file;
    while (reader.partFollows()) {
        PartHeaders headers = parsePartHeaders(reader.readHeaderBlock());
        if (headers.name != field) {
            reader.readToDelimiter([](std::string_view) {});
            continue;
        }
        if (file) {
            throw Refusal(RefusalKind::BadRequest,
                          "Bitte sende nur eine Datei im Feld \"" + std::string(field) + "\".");
        }
        file.emplace();
        file->filename = headers.filename;
        file->content_type = headers.content_type;
        domain::Sha256 hash;
        reader.readToDelimiter([&](std::string_view bytes) {
            // Pieces can be small, so the head is filled across several calls until it has
            // kSniffBytes.
            if (file->head.size() < media::kSniffBytes) {
                file->head += bytes.substr(0, media::kSniffBytes - file->head.size());
            }
            // Compared by subtraction because a sum could overflow with the default limit. With a
            // limit of 100 and 90 bytes stored, 10 more pass and 11 are refused before any of them
            // is written.
            if (bytes.size() > maxBytes - file->size)
                throw Refusal(RefusalKind::TooLarge, media::uploadTooLargeMessage(maxBytes));
            hash.update(bytes);
            file->size += bytes.size();
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A failed write is not the client's fault, so it is no Refusal.
            if (!out) throw std::runtime_error("cannot write the uploaded file");
        });
        file->sha256 = hash.hexDigest();
    }
    if (!file) throw Refusal(RefusalKind::BadRequest, "Das Feld \"" + std::string(field) + "\" fehlt.");
    return std::move(*file);
}

}  // namespace kestrun::api
