#include "platform/linux/LinuxBrowserProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace kestrun::host {

Outcome<BrowserProcess> spawnBrowser(const std::vector<std::string>& arguments) {
    int commands[2];
    int answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0) return Outcome<BrowserProcess>::failure(std::strerror(errno));
    if (pipe2(answers, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return Outcome<BrowserProcess>::failure(std::strerror(errno));
    }
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The pipe ends move above the target numbers first,
        // so that a pipe that already sits on 3 or 4 does not keep its close-on-exec flag.
        int reads = fcntl(commands[0], F_DUPFD, 10);
        int writes = fcntl(answers[1], F_DUPFD, 10);
        if (reads < 0 || writes < 0 || dup2(reads, 3) < 0 || dup2(writes, 4) < 0) _exit(127);
        close_range(5, ~0U, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);  // the host died before the line above
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int error = errno;
    close(commands[0]);
    close(answers[1]);
    if (pid < 0) {
        close(commands[1]);
        close(answers[0]);
        return Outcome<BrowserProcess>::failure(std::strerror(error));
    }
    return BrowserProcess{pid, commands[1], answers[0]};
}

int awaitBrowserEnd(pid_t pid, std::chrono::milliseconds grace) {
    using namespace std::chrono;
    auto deadline = steady_clock::now() + grace;
    int signalled = 0;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        if (steady_clock::now() >= deadline) {
            if (signalled == 2) {
                waitpid(pid, &status, 0);
                return 128 + SIGKILL;
            }
            kill(pid, signalled == 0 ? SIGTERM : SIGKILL);
            ++signalled;
            deadline = steady_clock::now() + grace;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

}  // namespace kestrun::host
