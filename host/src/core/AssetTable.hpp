#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrun::host {

/// One file compiled into the executable, brotli-compressed; `path` has a leading "/".
struct EmbeddedAsset {
    const char* path;
    const unsigned char* data;
    std::size_t size;
};

/// A file as served to the web view: decompressed, with the content type of its extension.
struct ServedAsset {
    std::string path;
    std::string contentType;
    std::string body;
};

/// The content type that belongs to a file name's extension.
std::string contentTypeFor(std::string_view path);

/// Looks up the embedded files. "/" is the start page "/index.html"; a path without a file extension that
/// names no file is a client route and gets the start page too, so a reload on "/login" works.
class AssetTable {
  public:
    explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

    std::optional<ServedAsset> serve(std::string_view path) const;

  private:
    const EmbeddedAsset* find(std::string_view path) const;
    std::span<const EmbeddedAsset> assets_;
};

/// Decompresses one brotli stream; nothing when it is damaged.
std::optional<std::string> brotliDecompress(const unsigned char* data, std::size_t size);

}  // namespace kestrun::host
