/*
 * Checks the Linux side of screen capture: finding the program, building its arguments,
 * environment and log paths, and starting and stopping it as a real process. The stop test uses a
 * shell loop from startChild() and looks through /proc for survivors; the start test runs a script
 * that writes what it received into files, which the test then reads. Both rely on the child
 * leading its own process group, so that its process id is also the group id. As real processes
 * take time, the tests poll with a limit before they judge.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TempFolder.hpp"
#include "platform/linux/LinuxCaptureProcess.hpp"

// POSIX leaves this declaration to the program; startChild() passes it on so that the shell
// inherits the test's environment.
extern char** environ;

using namespace kestrun::host;

namespace {

/// A shell loop in its own process group, as the capture child runs; `onInterrupt` is its SIGINT trap.
pid_t startChild(const std::string& onInterrupt) {
    // An empty trap makes the shell ignore SIGINT, and the sleep it starts inherits that, so an
    // interrupt ends neither. With "exit 0" the shell leaves its loop on the interrupt. The
    // repeated sleep also puts a second process into the group.
    std::string script = "trap '" + onInterrupt + "' INT; while :; do sleep 0.05; done";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own process id, which is why callers can
    // pass the pid to groupGone().
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // An ASSERT macro cannot be used in a function that returns a value, so a failure is recorded
    // here and the caller checks the pid.
    EXPECT_EQ(posix_spawnp(&pid, "sh", nullptr, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

/// No running (non-zombie) process is left in the group; a zombie orphan waits for whoever adopts it.
bool groupGone(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Skips entries that are not processes, and processes that ended since the folder was
        // listed.
        if (!std::getline(stat, line)) continue;
        // The program name stands in parentheses and may itself contain spaces or ")", so the
        // search runs from the end. For "12 (a) b) S 1 12" the text from close + 2 is "S 1 12":
        // state, parent and group.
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
        // Gives the shell time to set its trap. An interrupt that came earlier would end it by
        // default, and the case that must be killed would not be exercised.
        usleep(200000);
        LinuxCaptureProcess process;
        process.stop(CaptureChild{pid});
        // A result of -1 with ECHILD means that stop() has already collected the exit status; 0
        // would mean that the child is still running, and the pid that it was left as a zombie.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "not reaped, trap: " << onInterrupt;
        EXPECT_EQ(errno, ECHILD);
        // Waits up to 50 times 20 ms, one second, since a killed process may take a moment to
        // disappear from the group.
        for (int i = 0; i < 50 && !groupGone(pid); ++i) usleep(20000);
        EXPECT_TRUE(groupGone(pid)) << "a process of the capture group survived, trap: " << onInterrupt;
    }
}

TEST(LinuxCaptureProcess, TheResourceFolderIsTheExecutablesFolder) {
    LinuxCaptureProcess process;
    auto folder = process.resourceFolder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    // Looks for the test binary itself, so this name has to follow the name of the build target.
    EXPECT_TRUE(std::filesystem::exists(folder.value() / "kestrun-host-unit-tests"));
}

TEST(LinuxCaptureProcess, TheProgramIsAnExecutableKestrunCaptureInTheFolder) {
    TempFolder folder;
    LinuxCaptureProcess process;
    EXPECT_FALSE(process.findProgram(folder.path()));
    // A new folder normally has execute bits, so a check of the permission alone would accept it
    // as the program.
    std::filesystem::create_directory(folder.path() / "kestrun-capture");
    EXPECT_FALSE(process.findProgram(folder.path())) << "a folder of that name is no program";
    std::filesystem::remove(folder.path() / "kestrun-capture");
    std::ofstream(folder.path() / "kestrun-capture") << "#!/bin/sh\n";
    EXPECT_FALSE(process.findProgram(folder.path())) << "not executable";
    std::filesystem::permissions(folder.path() / "kestrun-capture", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(process.findProgram(folder.path()), folder.path() / "kestrun-capture");
}

TEST(LinuxCaptureProcess, ArgumentsAfterTheDefaultsWithoutTheToken) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> expected;
    };
    // Each input carries a token and no expected list contains it. A window id takes the place of
    // --monitor, even though monitorIndex 1 is given as well; a null handle counts as absent, so
    // monitor 2 is used.
    const Case cases[] = {
        {"defaults: monitor 0, 1920x1080 at 60 fps, 8000 kbit/s",
         R"({"whipUrl":"http://127.0.0.1:7880/whip/v1","bearerToken":"secret"})",
         {"--whip-url", "http://127.0.0.1:7880/whip/v1", "--monitor", "0", "--width", "1920", "--height",
          "1080", "--fps", "60", "--bitrate", "8000"}},
        {"a window by its id",
         R"({"whipUrl":"w","bearerToken":"secret","captureType":"window","hwnd":23068679,"monitorIndex":1,
             "width":1280,"height":720,"fps":30,"bitrateKbps":3300})",
         {"--whip-url", "w", "--window", "23068679", "--width", "1280", "--height", "720", "--fps", "30",
          "--bitrate", "3300"}},
        {"window without a handle: the monitor",
         R"({"whipUrl":"w x\"y","bearerToken":"secret","captureType":"window","hwnd":null,"monitorIndex":2})",
         {"--whip-url", "w x\"y", "--monitor", "2", "--width", "1920", "--height", "1080", "--fps", "60",
          "--bitrate", "8000"}},
    };
    for (const auto& entry : cases) {
        // The cases go through the real parser, so they also cover how JSON null and missing keys
        // reach the argument list.
        auto parsed = parseScreenshareArguments(boost::json::parse(entry.json));
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(linuxCaptureArguments(parsed.value()), entry.expected) << entry.name;
    }
}

TEST(LinuxCaptureProcess, TheLogGoesToTheStateFolderThenTheWorkingDirectory) {
    using Paths = std::vector<std::filesystem::path>;
    // The arguments are the state folder, the home folder and the working directory. An absolute
    // state folder comes first; otherwise .local/state under the home folder is used, and the
    // working directory stays as the last resort. With an empty state folder and no home it is the
    // one candidate left.
    EXPECT_EQ(captureLogCandidates("/s", "/home/u", "/w"),
              (Paths{"/s/kestrun/kestrun-capture.log", "/w/kestrun-capture.log"}));
    EXPECT_EQ(captureLogCandidates(nullptr, "/home/u", "/w"),
              (Paths{"/home/u/.local/state/kestrun/kestrun-capture.log", "/w/kestrun-capture.log"}));
    EXPECT_EQ(captureLogCandidates("relative", "/home/u", "/w"),
              (Paths{"/home/u/.local/state/kestrun/kestrun-capture.log", "/w/kestrun-capture.log"}))
        << "a relative XDG_STATE_HOME is ignored";
    EXPECT_EQ(captureLogCandidates("", nullptr, "/w"), (Paths{"/w/kestrun-capture.log"}));
}

TEST(LinuxCaptureProcess, TheChildEnvironmentSetsItsOwnDebugLevels) {
    // The inherited GST_DEBUG must go, not merely be followed by a second one. GST_DEBUG_FILE has
    // to survive, so the match must cover the whole name up to "=" and not just its beginning.
    auto environment = captureEnvironment({"PATH=/usr/bin", "GST_DEBUG=*:9", "GST_DEBUG_FILE=/x", "HOME=/h"});
    EXPECT_EQ(environment, (std::vector<std::string>{"PATH=/usr/bin", "GST_DEBUG_FILE=/x", "HOME=/h",
                                                     "GST_DEBUG=webrtc*:3,x264*:3,ximagesrc:3,pulse*:3"}));
}

namespace {

// Keeps line ends and zero bytes. A file that cannot be opened gives an empty text, which then
// shows up as a mismatch in the comparison.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(LinuxCaptureProcess, StartRunsTheProgramInItsOwnGroupWithTheTokenOnStandardInput) {
    TempFolder folder;
    auto program = folder.path() / "kestrun-capture";
    // Records what it was given, writes to both output streams, then runs until interrupted.
    std::ofstream(program) << "#!/bin/sh\n"
                              "trap 'exit 0' INT\n"
                              "out=\"$(dirname \"$0\")\"\n"
                              "printf '%s\\n' \"$@\" > \"$out/args\"\n"
                              "IFS= read -r token; printf '%s' \"$token\" > \"$out/token\"\n"
                              "printf '%s' \"$GST_DEBUG\" > \"$out/debug\"\n"
                              "cut -d' ' -f5 /proc/$$/stat > \"$out/group\"\n"
                              "echo to-standard-output; echo to-standard-error >&2\n"
                              "touch \"$out/ready\"\n"
                              "while :; do sleep 0.05; done\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const char* previous = std::getenv("XDG_STATE_HOME");
    // Copies the text, because the setenv below may invalidate the pointer that getenv returned.
    std::string kept = previous != nullptr ? previous : "";
    // Leads the log into the temporary folder, so that the run leaves the user's own log alone.
    setenv("XDG_STATE_HOME", (folder.path() / "state").c_str(), 1);
    std::filesystem::create_directories(folder.path() / "state" / "kestrun");
    // Old content makes appending visible: the log would then begin with this line.
    std::ofstream(folder.path() / "state" / "kestrun" / "kestrun-capture.log") << "the previous run's log\n";

    ScreenshareArguments arguments;
    arguments.whipUrl = "http://127.0.0.1:7880/whip/v1";
    arguments.bearerToken = "eyJ secret \"token\"";
    arguments.fps = 30;
    LinuxCaptureProcess process;
    auto child = process.start(program, arguments);
    // The variable is put back before the first ASSERT, since a failing ASSERT leaves the test at
    // once and later tests would see the changed value.
    if (previous != nullptr)
        setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(child.ok()) << child.error();
    // Waits at most 100 times 20 ms, two seconds, for the script to finish recording.
    for (int i = 0; i < 100 && !std::filesystem::exists(folder.path() / "ready"); ++i) usleep(20000);
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "ready"));

    EXPECT_EQ(readAll(folder.path() / "args"),
              "--whip-url\nhttp://127.0.0.1:7880/whip/v1\n--monitor\n0\n--width\n1920\n--height\n1080\n"
              "--fps\n30\n--bitrate\n8000\n");
    EXPECT_EQ(readAll(folder.path() / "token"), "eyJ secret \"token\"");
    EXPECT_EQ(readAll(folder.path() / "debug"), "webrtc*:3,x264*:3,ximagesrc:3,pulse*:3");
    // The script reports its group from the inside; equality with its process id proves that it
    // leads a group of its own, not the test's.
    EXPECT_EQ(std::stoll(readAll(folder.path() / "group")), child.value().processId);
    EXPECT_EQ(readAll(folder.path() / "state" / "kestrun" / "kestrun-capture.log"),
              "to-standard-output\nto-standard-error\n")
        << "each start overwrites the log";
    // Other processes can read a command line through /proc, which is why the token travels on
    // standard input. The arguments there are separated by zero bytes, and find() on a std::string
    // searches past them.
    std::string commandLine = readAll("/proc/" + std::to_string(child.value().processId) + "/cmdline");
    EXPECT_EQ(commandLine.find("secret"), std::string::npos);

    process.stop(child.value());
    EXPECT_EQ(waitpid(static_cast<pid_t>(child.value().processId), nullptr, WNOHANG), -1);
}

TEST(LinuxCaptureProcess, AProgramThatCannotRunIsReported) {
    TempFolder folder;
    auto program = folder.path() / "kestrun-capture";
    // The file may be executed but has neither a "#!" line nor a binary format, so the failure
    // comes from the exec step. start() has to hand that error back instead of returning a child
    // that is already dead.
    std::ofstream(program) << "not a program";
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    LinuxCaptureProcess process;
    auto child = process.start(program, ScreenshareArguments{"w", "t"});
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error(), "Exec format error");
}
