#include "media/TempFile.hpp"

#include <cstdio>
#include <random>

namespace kestrun::media {

TempFile::TempFile(const std::filesystem::path& folder) {
    std::random_device random;
    char name[48];
    std::snprintf(name, sizeof name, "%08x%08x%08x%08x.part", random(), random(), random(), random());
    path_ = folder / name;
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFile::~TempFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TempFile::moveTo(const std::filesystem::path& target) {
    std::filesystem::rename(path_, target);
    path_.clear();
}

}  // namespace kestrun::media
