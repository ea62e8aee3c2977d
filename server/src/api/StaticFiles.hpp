#pragma once

#include <filesystem>
#include <optional>

#include "api/PageSecurity.hpp"
#include "http/Message.hpp"

namespace kestrun::api {

// Serves the built web client. A path that names no file and has no extension is a client route and gets
// "index.html". Paths never leave the root: "..", hidden names and encoded slashes are refused. The page
// carries the headers of its browser-side defences.
class StaticFiles {
  public:
    // `voiceUrl`: the configured voice server, or empty when the client finds it on the page's host.
    explicit StaticFiles(std::filesystem::path root, const std::string& voiceUrl = "");
    bool available() const;
    // `host`: the request's Host header, which the page's policy names as the place to connect to.
    std::optional<http::Response> serve(const std::string& rawPath, const std::string& host = "") const;

  private:
    std::optional<http::Response> fileResponse(const std::filesystem::path& file,
                                               const std::string& cacheControl) const;
    std::filesystem::path root_;
    PageSecurity pageSecurity_;
};

std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace kestrun::api
