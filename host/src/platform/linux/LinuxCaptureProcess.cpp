#include "platform/linux/LinuxCaptureProcess.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace kestrun::host {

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

Outcome<CaptureChild> LinuxCaptureProcess::start(const std::filesystem::path&, const ScreenshareArguments&) {
    // The Linux pipeline (X11 or PipeWire source, H.264, PulseAudio monitor, Opus, WHIP) comes with the
    // voice work; until then a found runtime is reported rather than started half-configured.
    return Outcome<CaptureChild>::failure(
        "die Bildschirmaufnahme ist in dieser Linux-Version noch nicht enthalten");
}

void LinuxCaptureProcess::stop(const CaptureChild& child) {
    const auto pid = static_cast<pid_t>(child.processId);
    if (pid <= 0) return;
    kill(-pid, SIGINT);
    for (int check = 0; check < 30; ++check) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace kestrun::host
