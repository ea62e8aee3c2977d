#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "ops/PrivateFolder.hpp"

using namespace kestrun;
namespace fs = std::filesystem;

namespace {

fs::perms modeOf(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

void write(const fs::path& path) { std::ofstream(path) << "x"; }

}  // namespace

TEST(PrivateFolder, TakesEveryoneButTheOwnerOffFilesAndFoldersBelowIt) {
    TempFolder temp;
    const fs::path data = temp.path() / "data";
    fs::create_directories(data / "uploads" / "deep");
    write(data / "kestrun.db");
    write(data / "uploads" / "deep" / "picture.png");
    write(data / "run.sh");
    write(data / "already-private");
    fs::permissions(data, fs::perms(0755));
    fs::permissions(data / "uploads", fs::perms(0775));
    fs::permissions(data / "uploads" / "deep", fs::perms(0711));
    fs::permissions(data / "kestrun.db", fs::perms(0644));
    fs::permissions(data / "uploads" / "deep" / "picture.png", fs::perms(0666));
    fs::permissions(data / "run.sh", fs::perms(0755));
    fs::permissions(data / "already-private", fs::perms(0600));

    EXPECT_EQ(ops::makePrivate(data), 6u);

    EXPECT_EQ(modeOf(data), fs::perms(0700));
    EXPECT_EQ(modeOf(data / "uploads"), fs::perms(0700));
    EXPECT_EQ(modeOf(data / "uploads" / "deep"), fs::perms(0700));
    EXPECT_EQ(modeOf(data / "kestrun.db"), fs::perms(0600));
    EXPECT_EQ(modeOf(data / "uploads" / "deep" / "picture.png"), fs::perms(0600));
    EXPECT_EQ(modeOf(data / "run.sh"), fs::perms(0700));
    EXPECT_EQ(modeOf(data / "already-private"), fs::perms(0600));
    // A second start finds nothing left to do.
    EXPECT_EQ(ops::makePrivate(data), 0u);
}

TEST(PrivateFolder, LeavesWhatALinkPointsToAsItIs) {
    TempFolder temp;
    const fs::path data = temp.path() / "data", outside = temp.path() / "shared";
    fs::create_directories(data);
    fs::create_directories(outside);
    write(outside / "file");
    fs::permissions(outside, fs::perms(0755));
    fs::permissions(outside / "file", fs::perms(0644));
    fs::create_directory_symlink(outside, data / "shared");
    fs::permissions(data, fs::perms(0700));

    EXPECT_EQ(ops::makePrivate(data), 0u);
    EXPECT_EQ(modeOf(outside), fs::perms(0755));
    EXPECT_EQ(modeOf(outside / "file"), fs::perms(0644));
    EXPECT_TRUE(ops::readableByOthers(outside));
    EXPECT_FALSE(ops::readableByOthers(data));
}
