#pragma once

#include <filesystem>
#include <optional>

#include "http/Message.hpp"

namespace kestrun::api {

// Serves the built web client. A path that names no file and has no extension is a client route and gets
// "index.html". Paths never leave the root: "..", hidden names and encoded slashes are refused.
class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);
    bool available() const;
    std::optional<http::Response> serve(const std::string& rawPath) const;

  private:
    std::optional<http::Response> fileResponse(const std::filesystem::path& file,
                                               const std::string& cacheControl) const;
    std::filesystem::path root_;
};

std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace kestrun::api
