#pragma once

#include <filesystem>

namespace kestrun::media {

// A fresh, randomly named file path in a folder. The file (once something created it) is removed when this
// object goes, unless it was moved into place with `moveTo`.
class TempFile {
  public:
    explicit TempFile(const std::filesystem::path& folder);
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Renames the file to `target` (in the same file system), replacing what is there. Returns once the
    // content and the new name are on the disk.
    void moveTo(const std::filesystem::path& target);

  private:
    std::filesystem::path path_;
};

}  // namespace kestrun::media
