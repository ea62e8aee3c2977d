#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "media/TempFile.hpp"

namespace kestrun::media {

struct StoredFile {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::string served_type;  // the Content-Type it is served with
};

// Uploaded files under content-addressed names: the SHA-256 of the bytes in hex, a dot and the extension of
// the file's type. Equal content of equal type is stored once. Names never come from a client.
class UploadStore {
  public:
    static constexpr std::string_view kUrlPrefix = "/uploads/";

    // Creates both folders when they are missing. Temporary files live in `spoolFolder`, which must be on
    // the same file system as `folder`. `maxFileBytes` is the largest file any upload may hold.
    UploadStore(std::filesystem::path folder, std::filesystem::path spoolFolder,
                std::uint64_t maxFileBytes = std::numeric_limits<std::uint64_t>::max());

    std::uint64_t maxFileBytes() const { return maxFileBytes_; }

    // A new temporary file from which `keep` can move content into place.
    TempFile temporaryFile() const;

    // Removes temporary files last written more than `age` ago: what a crashed process left behind. Files
    // younger than that may be uploads another process on the same data folder is still receiving.
    // Returns how many went.
    std::size_t removeTemporaryFilesOlderThan(std::chrono::hours age) const;

    // True for names of the stored-name pattern with an extension of the type table.
    static bool storedName(std::string_view name);

    // Keeps `content`, whose SHA-256 is `sha256Hex`, as a file of `type`; reuses an identical stored file.
    // Returns the url, "/uploads/" and the stored name.
    std::string keep(TempFile& content, std::string_view sha256Hex, std::string_view type) const;

    // The stored file of this name; nullopt for names outside the pattern and files that do not exist.
    std::optional<StoredFile> find(std::string_view name) const;
    // The same for a url such as "/uploads/<name>".
    std::optional<StoredFile> findUrl(std::string_view url) const;
    // Removes the stored file of a url such as "/uploads/<name>"; true when one went.
    bool remove(std::string_view url) const;

    // Removes the stored files last written more than `grace` ago whose names are not in what
    // `referenced` answers. `referenced` is asked after the files are listed, so a file that a row takes up
    // meanwhile is seen as referenced; a file kept again meanwhile (`keep` renews its time) stays too.
    // Returns how many went.
    std::size_t removeUnreferenced(std::chrono::milliseconds grace,
                                   const std::function<std::set<std::string>()>& referenced) const;

  private:
    std::filesystem::path folder_;
    std::filesystem::path spoolFolder_;
    std::uint64_t maxFileBytes_;
};

}  // namespace kestrun::media
