/*
 * Installs update packages into temporary folders and checks what is on disk afterwards. The
 * package kind is read from the first bytes and decides the path: a tarball replaces the install
 * folder, an AppImage replaces the AppImage file the host runs from, and anything else is refused.
 * The tarball tests build real archives with tar and pass their bytes through packageOf(). A
 * restart needs a successful install on the same installer first, and the last two tests cover
 * both sides of that rule.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TempFolder.hpp"
#include "platform/linux/LinuxUpdateInstaller.hpp"

using namespace kestrun::host;
namespace fs = std::filesystem;

namespace {

// Binary mode and iterators over the buffer keep the bytes as they are; bytesOf() builds on this
// for whole archives.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::string text = read(path);
    return {text.begin(), text.end()};
}

// The tests differ just in the bytes; versions and platform stay fixed and the rest of the offer
// is left empty. The parse result is dereferenced unchecked, so the literal must remain a valid
// version.
PendingUpdate packageOf(std::vector<std::uint8_t> bytes) {
    return {"0.1.37", UpdateOffer{*SemanticVersion::parse("0.1.38"), {}, {}, "", "", "linux-x86_64", ""},
            std::move(bytes)};
}

}  // namespace

TEST(LinuxUpdateInstaller, RecognisesPackagesByTheirFirstBytes) {
    // Both ELF samples share their first eight bytes; the 'A', 'I', 2 at offset 8 makes the
    // difference, so an ordinary program is not taken for an AppImage. For gzip the sample is four
    // bytes long, so nothing is known yet about a tar inside.
    std::vector<std::uint8_t> appImage = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 'A', 'I', 2, 0};
    std::vector<std::uint8_t> plainElf = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(linuxPackageKind(appImage), LinuxPackageKind::AppImage);
    EXPECT_EQ(linuxPackageKind({0x1f, 0x8b, 8, 0}), LinuxPackageKind::TarGz);
    EXPECT_EQ(linuxPackageKind(plainElf), LinuxPackageKind::Unknown);
    EXPECT_EQ(linuxPackageKind({'P', 'K', 3, 4}), LinuxPackageKind::Unknown);
}

TEST(LinuxUpdateInstaller, ATarballReplacesTheInstallFolder) {
    TempFolder temp;
    fs::path install = temp.path() / "kestrun";
    // Exists in the old version and not in the archive, so it tells a replaced folder from one
    // that was merely written over.
    fs::create_directories(install / "old-only");
    std::ofstream(install / "kestrun") << "version 1";
    // The archive holds the folder itself, as a release tarball does.
    fs::create_directories(temp.path() / "stage" / "kestrun-0.1.38" / "lib");
    std::ofstream(temp.path() / "stage" / "kestrun-0.1.38" / "kestrun") << "version 2";
    std::ofstream(temp.path() / "stage" / "kestrun-0.1.38" / "lib" / "x.so") << "lib";
    // With -C the names in the archive start at kestrun-0.1.38 and not at the temporary path. That
    // folder is named differently from the install folder, so the installer has to find the
    // program inside it.
    std::string command = "tar -czf '" + (temp.path() / "package.tar.gz").string() + "' -C '" +
                          (temp.path() / "stage").string() + "' kestrun-0.1.38";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The first argument holds the install folder, the program name and the AppImage path, which
    // is empty when the host does not run from one. The host's arguments and the callback that
    // stops the capture follow; both matter for restart() alone here.
    LinuxUpdateInstaller installer({install, "kestrun", std::nullopt}, {}, {});
    auto result = installer.install(packageOf(bytesOf(temp.path() / "package.tar.gz")));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(read(install / "kestrun"), "version 2");
    EXPECT_EQ(read(install / "lib" / "x.so"), "lib");
    EXPECT_FALSE(fs::exists(install / "old-only"));
    // Nothing is left beside the install folder.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(temp.path())) left.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"kestrun", "package.tar.gz", "stage"}));
}

TEST(LinuxUpdateInstaller, ATarballWithoutTheProgramChangesNothing) {
    TempFolder temp;
    fs::path install = temp.path() / "kestrun";
    fs::create_directories(install);
    std::ofstream(install / "kestrun") << "version 1";
    fs::create_directories(temp.path() / "stage");
    // The archive itself is valid and unpacks; it just lacks the program. The old version must
    // therefore survive a failure that shows up after unpacking has begun.
    std::ofstream(temp.path() / "stage" / "readme") << "nothing";
    std::string command = "tar -czf '" + (temp.path() / "p.tar.gz").string() + "' -C '" +
                          (temp.path() / "stage").string() + "' readme";
    ASSERT_EQ(std::system(command.c_str()), 0);

    LinuxUpdateInstaller installer({install, "kestrun", std::nullopt}, {}, {});
    auto result = installer.install(packageOf(bytesOf(temp.path() / "p.tar.gz")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Update konnte nicht installiert werden: das Archiv enthält kein kestrun");
    EXPECT_EQ(read(install / "kestrun"), "version 1");
}

TEST(LinuxUpdateInstaller, AnAppImageReplacesTheRunningAppImageOnly) {
    TempFolder temp;
    std::vector<std::uint8_t> image = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 'A', 'I', 2, 0, 'n', 'e', 'w'};

    // Without an AppImage path there is nothing to replace, so even a well-formed image is
    // refused.
    LinuxUpdateInstaller unpacked({temp.path(), "kestrun", std::nullopt}, {}, {});
    auto refused = unpacked.install(packageOf(image));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Update konnte nicht installiert werden: Kestrun läuft nicht aus einem AppImage");

    fs::path appImage = temp.path() / "Kestrun.AppImage";
    std::ofstream(appImage) << "old";
    LinuxUpdateInstaller installer({temp.path(), "kestrun", appImage}, {}, {});
    ASSERT_TRUE(installer.install(packageOf(image)).ok());
    EXPECT_EQ(bytesOf(appImage), image);
    // The old file was written by an ofstream and so had no execute bit; the installer must have
    // set it.
    EXPECT_NE(fs::status(appImage).permissions() & fs::perms::owner_exec, fs::perms::none);

    auto unknown = installer.install(packageOf({'P', 'K', 3, 4}));
    EXPECT_EQ(
        unknown.error(),
        "Update konnte nicht installiert werden: unbekanntes Paketformat (erwartet AppImage oder .tar.gz)");
}

TEST(LinuxUpdateInstaller, RestartRunsTheNewProgramWithTheHostsArguments) {
    TempFolder temp;
    fs::path install = temp.path() / "kestrun";
    fs::create_directories(install);
    std::ofstream(install / "kestrun") << "old";
    fs::create_directories(temp.path() / "stage");
    fs::path marker = temp.path() / "restarted.txt";
    // Prints each argument followed by "|", so that "a b" passed as one argument gives "a b|" and
    // a split one would give "a|b|".
    std::ofstream(temp.path() / "stage" / "kestrun")
        << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << marker.string() << "'\n";
    // tar stores the mode, so the script brings its execute bit along in the archive.
    fs::permissions(temp.path() / "stage" / "kestrun", fs::perms::owner_all);
    // Here the program lies at the top of the archive without a folder around it, so this layout
    // has to be accepted too.
    std::string command = "tar -czf '" + (temp.path() / "p.tar.gz").string() + "' -C '" +
                          (temp.path() / "stage").string() + "' kestrun";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto package = packageOf(bytesOf(temp.path() / "p.tar.gz"));

    // The restart replaces the calling process, so it runs in a child of the test.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Failed assertions in the forked copy would not reach the parent's test result, so the child
    // reports through exit codes. _exit skips the exit handlers and buffered output copied from
    // the parent.
    if (child == 0) {
        // The capture child is stopped before the restart; here that leaves a file behind.
        fs::path stopped = temp.path() / "capture-stopped";
        LinuxUpdateInstaller installer({install, "kestrun", std::nullopt}, {"--autostart", "a b"},
                                       [stopped] { std::ofstream(stopped) << "yes"; });
        if (!installer.install(package).ok()) _exit(10);
        // Does not return on success, because the new program takes over the process; reaching the
        // next line means that the restart failed.
        installer.restart();
        _exit(11);
    }
    int status = 0;
    // The process id stays the same across the restart, so this waits for the script as well, and
    // the marker is complete afterwards. The script's own exit status is the 0 expected below.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: install failed, 11: restart returned";
    EXPECT_EQ(read(marker), "--autostart|a b|");
    EXPECT_TRUE(fs::exists(temp.path() / "capture-stopped"));
}

TEST(LinuxUpdateInstaller, RestartWithoutAnInstalledUpdateIsRefused) {
    TempFolder temp;
    bool stopped = false;
    LinuxUpdateInstaller installer({temp.path(), "kestrun", std::nullopt}, {},
                                   [&stopped] { stopped = true; });
    auto result = installer.restart();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Kein installiertes Update zum Neustart");
    // The refusal has to come before the callback, or a running capture would be stopped for a
    // restart that does not happen.
    EXPECT_FALSE(stopped);
}
