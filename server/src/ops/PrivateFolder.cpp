/*
 * Strips group and other permission bits from a folder tree and sets the umask that keeps them off
 * new files. makePrivate walks the tree and hands what is not a link to tighten, which changes a
 * mode only where such a bit is set. Failing file system calls report through error codes.
 */
#include "ops/PrivateFolder.hpp"

#include <sys/stat.h>

namespace kestrun::ops {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;

bool tighten(const fs::path& path, const fs::file_status& status) {
    if ((status.permissions() & kOthers) == fs::perms::none) return false;
    std::error_code error;
    fs::permissions(path, kOthers, fs::perm_options::remove, error);
    return !error;
}

}  // namespace

void keepNewFilesPrivate() { ::umask(077); }

std::size_t makePrivate(const fs::path& folder) {
    std::error_code error;
    fs::file_status top = fs::symlink_status(folder, error);
    if (error || !fs::is_directory(top)) return 0;
    // The iterator does not yield the folder itself, so it is tightened here.
    std::size_t tightened = tighten(folder, top) ? 1 : 0;
    // An entry that vanishes or cannot be read while we walk is skipped, never a reason not to start.
    for (auto it =
             fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        fs::file_status status = it->symlink_status(entryError);
        // Changing permissions follows a link, so without this check a target outside the folder
        // could be altered.
        if (entryError || fs::is_symlink(status)) continue;
        if (tighten(it->path(), status)) ++tightened;
    }
    return tightened;
}

// Unlike makePrivate, this follows a symbolic link and judges its target.
bool readableByOthers(const fs::path& folder) {
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    return !error && (status.permissions() & kOthers) != fs::perms::none;
}

}  // namespace kestrun::ops
