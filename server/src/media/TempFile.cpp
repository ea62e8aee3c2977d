#include "media/TempFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace kestrun::media {
namespace {

// Waits until what was written to the file or folder at `path` is on the disk.
void syncToDisk(const std::filesystem::path& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    int result = ::fsync(descriptor);
    int error = errno;
    ::close(descriptor);
    if (result != 0) throw std::system_error(error, std::generic_category(), "fsync " + path.string());
}

}  // namespace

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
    // The bytes reach the disk before the name does, so that not even a power cut leaves a file's name over
    // missing or partial content; the folder's sync then keeps the name itself.
    syncToDisk(path_);
    std::filesystem::rename(path_, target);
    path_.clear();
    syncToDisk(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
}

}  // namespace kestrun::media
