/*
 * Replaces the running install with a downloaded package and then re-executes the program.
 * `install` picks the method by the package's first bytes, and both methods first write beside the
 * target and then move the result into place by rename. After success they store the new program's
 * path in `restartProgram_`, which `restart` requires. A call of `restart` without a successful
 * install therefore fails before it does anything.
 */
#include "platform/linux/LinuxUpdateInstaller.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

extern char** environ;

namespace kestrun::host {

namespace fs = std::filesystem;

namespace {

using Result = Outcome<std::monostate>;

Result failure(const std::string& reason) {
    return Result::failure("Update konnte nicht installiert werden: " + reason);
}

// O_EXCL makes the call fail when the name already exists, so no existing file is overwritten. The
// `fsync` puts the content on disk before a caller renames the file into place.
bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    std::size_t written = 0;
    // One `write` may take only part of the data, so the loop goes on from the offset reached.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 && ::close(fd) == 0;
}

/// A name beside `path` that does not exist yet.
fs::path sibling(const fs::path& path, const std::string& suffix) {
    // Staying in the same parent folder usually keeps the later rename within one file system,
    // which `rename` needs. For /opt/k, suffix "update" and process 42 the first candidate is
    // /opt/k.update-42-0, and the last number rises while the name is taken.
    for (int attempt = 0;; ++attempt) {
        fs::path candidate = path;
        candidate += "." + suffix + "-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        std::error_code error;
        if (!fs::exists(candidate, error)) return candidate;
    }
}

/// Runs a program with `arguments` (no shell) and waits for it; true when it exits with 0.
bool runAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A signal delivered to the host can interrupt the wait without the program having ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal counts as failed, like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

LinuxPackageKind linuxPackageKind(const std::vector<std::uint8_t>& bytes) {
    // Index 10 is read, so at least 11 bytes are needed. An ELF file without the AppImage mark in
    // bytes 8 to 10 is not accepted. The literal is split because "\x7fE" would be read as one
    // longer hex escape.
    if (bytes.size() > 10 &&
        std::memcmp(bytes.data(),
                    "\x7f"
                    "ELF",
                    4) == 0 &&
        bytes[8] == 'A' && bytes[9] == 'I' && bytes[10] == 2) {
        return LinuxPackageKind::AppImage;
    }
    // This recognises gzip data only; whether a tar archive is inside shows when `replaceFolder`
    // unpacks it.
    if (bytes.size() > 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) return LinuxPackageKind::TarGz;
    return LinuxPackageKind::Unknown;
}

Result LinuxUpdateInstaller::install(const PendingUpdate& update) {
    switch (linuxPackageKind(update.bytes)) {
        case LinuxPackageKind::AppImage:
            return replaceAppImage(update.bytes);
        case LinuxPackageKind::TarGz:
            return replaceFolder(update.bytes);
        case LinuxPackageKind::Unknown:
            break;
    }
    return failure("unbekanntes Paketformat (erwartet AppImage oder .tar.gz)");
}

Result LinuxUpdateInstaller::replaceAppImage(const std::vector<std::uint8_t>& bytes) {
    if (!install_.appImage) return failure("Kestrun läuft nicht aus einem AppImage");
    const fs::path target = *install_.appImage;
    const fs::path partial = sibling(target, "update");
    if (!writeFile(partial, bytes, 0755))
        return failure("kann nicht neben " + target.string() + " schreiben");
    std::error_code error;
    // The rename swaps the file in one step, so the path names either the old or the new AppImage
    // and not a half-written one.
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        return failure(error.message());
    }
    restartProgram_ = target;
    return std::monostate{};
}

Result LinuxUpdateInstaller::replaceFolder(const std::vector<std::uint8_t>& bytes) {
    const fs::path folder = install_.folder;
    const fs::path archive = sibling(folder, "package.tar.gz");
    const fs::path unpacked = sibling(folder, "update");
    std::error_code error;
    auto cleanUp = [&] {
        fs::remove(archive, error);
        fs::remove_all(unpacked, error);
    };
    if (!writeFile(archive, bytes, 0600) || !fs::create_directory(unpacked, error)) {
        cleanUp();
        return failure("kann nicht neben " + folder.string() + " schreiben");
    }
    // `tar` is looked up in PATH. With --no-same-owner the files belong to the user who runs the
    // host, even when that is root.
    if (!runAndWait({"tar", "--extract", "--gzip", "--no-same-owner", "--file", archive.string(),
                     "--directory", unpacked.string()})) {
        cleanUp();
        return failure("das Archiv lässt sich nicht entpacken");
    }
    // An archive may hold the install folder itself rather than its content.
    fs::path root = unpacked;
    // If the archive holds a single folder "app" with the executable in it, `root` becomes
    // unpacked/app. With several top-level entries `root` stays as it is, and the check below
    // refuses the package.
    if (!fs::exists(root / install_.executableName, error)) {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(unpacked, error)) entries.push_back(entry.path());
        if (entries.size() == 1 && fs::exists(entries[0] / install_.executableName, error)) root = entries[0];
    }
    if (!fs::is_regular_file(root / install_.executableName, error)) {
        cleanUp();
        return failure("das Archiv enthält kein " + install_.executableName);
    }
    const fs::path previous = sibling(folder, "previous");
    // A rename cannot replace a folder that has content, so the old one is moved aside first.
    // Everything that can be checked has been checked by now, because the install path is missing
    // between the two renames.
    fs::rename(folder, previous, error);
    if (error) {
        cleanUp();
        return failure(error.message());
    }
    fs::rename(root, folder, error);
    if (error) {
        std::error_code ignored;
        // Tries to move the old install back, so that the path does not stay empty after a failed
        // swap.
        fs::rename(previous, folder, ignored);
        cleanUp();
        return failure(error.message());
    }
    // The new folder is already in place, so a failure to delete the old one does not fail the
    // update.
    fs::remove_all(previous, error);
    cleanUp();
    restartProgram_ = folder / install_.executableName;
    return std::monostate{};
}

Result LinuxUpdateInstaller::restart() {
    if (restartProgram_.empty()) return Result::failure("Kein installiertes Update zum Neustart");
    // Runs before the exec because a successful `execv` does not return and runs no destructors.
    // If the exec fails, the callback has already been run.
    if (beforeRestart_) beforeRestart_();
    std::vector<std::string> arguments{restartProgram_.string()};
    arguments.insert(arguments.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(restartProgram_.c_str(), argv.data());
    return Result::failure(std::string("Neustart fehlgeschlagen: ") + std::strerror(errno));
}

}  // namespace kestrun::host
