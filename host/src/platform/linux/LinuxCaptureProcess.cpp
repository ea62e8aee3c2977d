/*
 * Runs the screen capture program as a child process and ends it again. `start` builds the command
 * line and environment, opens a log, spawns the child and then writes the bearer token to a socket
 * that is the child's standard input. The returned process id links `start` to `stop`, which uses
 * it as the group to signal and as the process to reap. That works because the child is spawned as
 * leader of its own group. The class itself keeps no state, so the caller has to hold on to the
 * returned child.
 */
#include "platform/linux/LinuxCaptureProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/CaptureSettings.hpp"

extern char** environ;

namespace kestrun::host {

namespace {

/// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    // Takes ownership of `fd`; a negative value means that nothing is held. Copying is deleted
    // because two owners would close the same number twice.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    // Sets -1 after closing, so the destructor does not close the number again; by then the system
    // may have given it to another file.
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

/// The first log file that can be created (or truncated); -1 when none can.
int openLog() {
    std::error_code error;
    auto workingDirectory = std::filesystem::current_path(error);
    for (const auto& candidate :
         captureLogCandidates(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), workingDirectory)) {
        // A failure here is ignored on purpose: the `open` below fails too if the folder is
        // missing, and the loop goes on to the next candidate.
        std::filesystem::create_directories(candidate.parent_path(), error);
        // Each start empties the previous log. Mode 0600 keeps a new file readable by its owner
        // alone, and O_CLOEXEC means that the child gets the log through the dup2 actions of
        // `start` and not as a stray descriptor.
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    return -1;
}

std::vector<std::string> hostEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// Builds the null-terminated array that the exec family expects. The pointers lead into `texts`,
// which must outlive the result and must not be changed while it is in use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::vector<std::string> linuxCaptureArguments(const ScreenshareArguments& arguments) {
    const CaptureSettings settings = captureSettings(arguments);
    std::vector<std::string> list{"--whip-url", arguments.whipUrl};
    // A window takes precedence over the monitor index, and exactly one of the two options is
    // passed. Window 7 gives `--window 7` and no `--monitor`.
    if (settings.window) {
        list.insert(list.end(), {"--window", std::to_string(*settings.window)});
    } else {
        list.insert(list.end(), {"--monitor", std::to_string(settings.monitorIndex)});
    }
    list.insert(list.end(),
                {"--width", std::to_string(settings.width), "--height", std::to_string(settings.height),
                 "--fps", std::to_string(settings.fps), "--bitrate", std::to_string(settings.bitrateKbps)});
    return list;
}

std::vector<std::filesystem::path> captureLogCandidates(const char* stateHome, const char* home,
                                                        const std::filesystem::path& workingDirectory) {
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path state;
    // The test of the first character rejects relative values and also the empty string, whose
    // first character is the terminator. With stateHome "state" and home "/h" the first candidate
    // is /h/.local/state/kestrun/kestrun-capture.log.
    if (stateHome != nullptr && stateHome[0] == '/') {
        state = stateHome;
    } else if (home != nullptr && home[0] == '/') {
        state = std::filesystem::path(home) / ".local" / "state";
    }
    if (!state.empty()) candidates.push_back(state / "kestrun" / "kestrun-capture.log");
    if (!workingDirectory.empty()) candidates.push_back(workingDirectory / "kestrun-capture.log");
    return candidates;
}

std::vector<std::string> captureEnvironment(const std::vector<std::string>& hostEnvironment) {
    std::vector<std::string> entries;
    for (const auto& entry : hostEnvironment) {
        // `rfind` from position 0 tests for a prefix. The "=" belongs to it, so GST_DEBUG_FILE=x
        // is kept while an inherited GST_DEBUG is dropped and cannot compete with the entry added
        // below.
        if (entry.rfind("GST_DEBUG=", 0) != 0) entries.push_back(entry);
    }
    entries.push_back(std::string("GST_DEBUG=") + kCaptureDebugLevels);
    return entries;
}

Outcome<std::filesystem::path> runningExecutable() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Outcome<std::filesystem::path>::failure(error.message());
    return executable;
}

Outcome<std::filesystem::path> LinuxCaptureProcess::resourceFolder() const {
    auto executable = runningExecutable();
    if (!executable) return Outcome<std::filesystem::path>::failure(executable.error());
    return executable.value().parent_path();
}

std::optional<std::filesystem::path> LinuxCaptureProcess::findProgram(
    const std::filesystem::path& resourceFolder) const {
    auto program = resourceFolder / kCaptureProgramName;
    std::error_code error;
    // The file type is checked as well because a folder can also pass the X_OK test.
    if (!std::filesystem::is_regular_file(program, error) || access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    return program;
}

Outcome<CaptureChild> LinuxCaptureProcess::start(const std::filesystem::path& program,
                                                 const ScreenshareArguments& arguments) {
    using Result = Outcome<CaptureChild>;
    // The token goes through a socket on standard input: unlike an argument or a variable it cannot be read
    // from /proc, and a send to a child that died early fails with EPIPE instead of raising SIGPIPE.
    int ends[2];
    // Close-on-exec on both ends keeps the parent's end out of the child. If the child inherited
    // it, it would hold its own peer open and never see the end of its input.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return Result::failure(std::strerror(errno));
    Descriptor parentEnd(ends[0]), childEnd(ends[1]);
    // Without any log file the capture still runs; its output is dropped.
    int logFd = openLog();
    if (logFd < 0) logFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Descriptor log(logFd);

    std::vector<std::string> argumentTexts{program.string()};
    for (auto& argument : linuxCaptureArguments(arguments)) argumentTexts.push_back(std::move(argument));
    std::vector<std::string> environmentTexts = captureEnvironment(hostEnvironment());
    // `argv` and `envp` point into the two text vectors, so these must stay unchanged until
    // `posix_spawn` has returned.
    auto argv = pointers(argumentTexts);
    auto envp = pointers(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 does not carry close-on-exec, so it survives into the child as
    // standard input.
    posix_spawn_file_actions_adddup2(&actions, childEnd.get(), STDIN_FILENO);
    if (log.get() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, log.get(), STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the stop's signals reach the child and nothing else; default signal
    // handling, whatever the host ignores or blocks.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The signal mask, default signals and process group take effect only through these flags;
    // without a flag its setter is ignored.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's own process id its group id, which `stop` relies on when it
    // signals `-pid`.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The error number is the return value, not `errno`.
    int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return Result::failure(std::strerror(failed));

    // While the host still held this end, a send to a dead child would be buffered instead of
    // failing.
    childEnd.reset();
    // The newline ends the token. `parentEnd` closes when this method returns, so the child reads
    // one line and then the end of input.
    std::string line = arguments.bearerToken + "\n";
    // A child that ended at once leaves the send unanswered; its log tells why.
    (void)send(parentEnd.get(), line.data(), line.size(), MSG_NOSIGNAL);
    return CaptureChild{pid};
}

void LinuxCaptureProcess::stop(const CaptureChild& child) {
    const auto pid = static_cast<pid_t>(child.processId);
    // A default `CaptureChild` has process id 0, and `kill(0, ...)` would signal the host's own
    // group. A negative id would turn into the id of some unrelated process.
    if (pid <= 0) return;
    kill(-pid, SIGINT);
    for (int check = 0; check < 30; ++check) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        // A result of 0 means that the child still runs. ECHILD means that there is no such child
        // left to wait for, so no signal may be sent to that id any more.
        if (ended == pid || (ended < 0 && errno == ECHILD)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // SIGKILL cannot be caught or ignored, so the blocking wait below can rely on the child
    // ending. The wait also reaps it, so that no zombie remains.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace kestrun::host
