/*
 * Answers requests for the web client from a directory on disk. A request path is split into
 * segments, checked one by one and joined to the root; the result is either a file, the client's
 * start page or nothing. Files are read whole into memory for each request, with a content type
 * chosen by extension and a cache rule chosen by location. HTML answers also pass through the page
 * security object, which is given the request's host.
 */
#include "api/StaticFiles.hpp"

#include <fstream>
#include <map>
#include <sstream>

#include "api/Router.hpp"

namespace kestrun::api {

// The lookup is case-sensitive and uses the last extension only: "app.js.map" is looked up as
// ".map", while "LOGO.PNG" or a name without an extension falls back to application/octet-stream.
std::string contentTypeFor(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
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
        {".txt", "text/plain; charset=utf-8"},
        {".webmanifest", "application/manifest+json"},
    };
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// buildOriginsOf must read root_, because the parameter root has been moved from by then. This
// relies on root_ being declared before pageSecurity_ in the class, as members are initialised in
// declaration order.
StaticFiles::StaticFiles(std::filesystem::path root, const std::string& voiceUrl)
    : root_(std::move(root)), pageSecurity_(PageSecurity::buildOriginsOf(root_), voiceUrl) {}

bool StaticFiles::available() const { return std::filesystem::is_regular_file(root_ / "index.html"); }

std::optional<http::Response> StaticFiles::fileResponse(const std::filesystem::path& file,
                                                        const std::string& cacheControl) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // For an empty file this sets the fail bit of content, which does no harm: str() still gives
    // an empty body.
    content << in.rdbuf();
    http::Response response;
    response.content_type = contentTypeFor(file);
    response.body = content.str();
    response.headers.emplace_back("Cache-Control", cacheControl);
    // Browsers then keep to the type set above instead of guessing one from the bytes, so a script
    // or style whose extension is not in the table will not run as such.
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
}

std::optional<http::Response> StaticFiles::serve(const std::string& rawPath, const std::string& host) const {
    std::vector<std::string> segments;
    if (!splitPath(rawPath, segments)) return std::nullopt;
    std::filesystem::path relative;
    for (const std::string& segment : segments) {
        // Empty segments are skipped, so "/" leaves relative empty and ends at the start page
        // below.
        if (segment.empty()) continue;
        // A leading dot covers "." and ".." as well as hidden names. The backslash is refused
        // because it separates directories on Windows.
        if (segment.front() == '.' || segment.find('\\') != std::string::npos) return std::nullopt;
        relative /= segment;
    }
    // Hashed build output never changes under its name; everything else is checked on every load.
    bool hashedAsset = !segments.empty() && segments.front() == "assets";
    std::filesystem::path file = root_ / relative;
    std::error_code error;
    // The overload with an error code gives false instead of throwing when the path cannot be
    // examined.
    if (!relative.empty() && std::filesystem::is_regular_file(file, error)) {
        auto served = fileResponse(file, hashedAsset ? "public, max-age=31536000, immutable" : "no-cache");
        if (served && file.extension() == ".html") pageSecurity_.addHeaders(*served, host);
        return served;
    }
    // A missing "/logo.png" yields nothing, so a broken reference does not receive HTML, while
    // "/channels/42" goes on to the start page.
    if (!relative.empty() && relative.has_extension()) return std::nullopt;
    auto page = fileResponse(root_ / "index.html", "no-cache");
    if (page) pageSecurity_.addHeaders(*page, host);
    return page;
}

}  // namespace kestrun::api
