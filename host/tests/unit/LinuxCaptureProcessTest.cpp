#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/linux/LinuxCaptureProcess.hpp"

extern char** environ;

using namespace kestrun::host;

namespace {

/// A shell loop in its own process group, as the capture child runs; `onInterrupt` is its SIGINT trap.
pid_t startChild(const std::string& onInterrupt) {
    std::string script = "trap '" + onInterrupt + "' INT; while :; do sleep 0.05; done";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, "sh", nullptr, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

/// No running (non-zombie) process is left in the group; a zombie orphan waits for whoever adopts it.
bool groupGone(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        long parent = 0, processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != 'Z') return false;
    }
    return true;
}

}  // namespace

TEST(LinuxCaptureProcess, StopEndsTheChildAndItsGroupAndReapsIt) {
    // A child that ends on the interrupt, and one that ignores it and has to be killed.
    for (const char* onInterrupt : {"exit 0", ""}) {
        pid_t pid = startChild(onInterrupt);
        ASSERT_GT(pid, 0);
        usleep(200000);
        LinuxCaptureProcess process;
        process.stop(CaptureChild{pid});
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "not reaped, trap: " << onInterrupt;
        EXPECT_EQ(errno, ECHILD);
        for (int i = 0; i < 50 && !groupGone(pid); ++i) usleep(20000);
        EXPECT_TRUE(groupGone(pid)) << "a process of the capture group survived, trap: " << onInterrupt;
    }
}

TEST(LinuxCaptureProcess, TheResourceFolderIsTheExecutablesFolder) {
    LinuxCaptureProcess process;
    auto folder = process.resourceFolder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_TRUE(std::filesystem::exists(folder.value() / "kestrun-host-unit-tests"));
    EXPECT_EQ(process.launcherName(), "gst-launch-1.0");
}
