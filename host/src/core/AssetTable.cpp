/*
 * Turns a request path into a decompressed file with its content type. serve() finds the entry,
 * falls back to the start page for client routes and decompresses the data anew on each call, so
 * the table itself stays unchanged.
 */
#include "core/AssetTable.hpp"

#include <brotli/decode.h>

#include <memory>
#include <utility>

namespace kestrun::host {

// Compares the lower-cased extension with the table, so "/LOGO.PNG" gives image/png; an unknown or
// missing extension gives the generic binary type.
std::string contentTypeFor(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    };
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // The dot must come after the last slash: in "/v1.2/login" the dot is at 3 and the slash at 5,
    // so the path has no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string extension;
        for (char c : path.substr(dot))
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto [known, type] : types) {
            if (extension == known) return std::string(type);
        }
    }
    return "application/octet-stream";
}

// Feeds the whole input at once and drains the output through a 64 KiB buffer until the decoder
// reports an end or an error.
std::optional<std::string> brotliDecompress(const unsigned char* data, std::size_t size) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;
    std::string output;
    std::size_t availableIn = size;
    const std::uint8_t* nextIn = data;
    unsigned char buffer[64 * 1024];
    while (true) {
        std::size_t availableOut = sizeof buffer;
        std::uint8_t* nextOut = buffer;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut,
                                                    &nextOut, nullptr);
        // Only the filled part is appended: 100 KiB of output arrives as 64 KiB and then 36 KiB.
        output.append(reinterpret_cast<const char*>(buffer), sizeof buffer - availableOut);
        // Bytes left over after the end of the stream make the result invalid too.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return availableIn == 0 ? std::optional(output) : std::nullopt;
        if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        // The decoder already has all input, so asking for more means the stream was cut off.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::nullopt;
    }
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
    for (const auto& asset : assets_) {
        if (path == asset.path) return &asset;
    }
    return nullptr;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view path) const {
    std::string_view wanted = path.empty() || path == "/" ? "/index.html" : path;
    const EmbeddedAsset* asset = find(wanted);
    if (asset == nullptr) {
        // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the last
        // segment.
        auto lastSegment = wanted.substr(wanted.rfind('/') + 1);
        // A missing "/app.js" must fail here; otherwise the page would get HTML in place of a
        // script.
        if (lastSegment.find('.') != std::string_view::npos) return std::nullopt;
        // Replacing the path as well makes the reply carry the start page's name and text/html.
        wanted = "/index.html";
        asset = find(wanted);
        if (asset == nullptr) return std::nullopt;
    }
    auto body = brotliDecompress(asset->data, asset->size);
    if (!body) return std::nullopt;
    return ServedAsset{std::string(wanted), contentTypeFor(wanted), std::move(*body)};
}

}  // namespace kestrun::host
