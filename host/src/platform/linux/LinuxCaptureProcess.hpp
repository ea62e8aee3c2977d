#pragma once

#include <string>
#include <vector>

#include "core/CaptureProcess.hpp"

namespace kestrun::host {

/// The capture child on Linux: kestrun-capture beside the executable, in a process group of its own, its
/// output in one log file; stopped by SIGINT to its group, then SIGKILL after about three seconds.
class LinuxCaptureProcess : public CaptureProcess {
  public:
    Outcome<std::filesystem::path> resourceFolder() const override;
    std::optional<std::filesystem::path> findProgram(
        const std::filesystem::path& resourceFolder) const override;
    Outcome<CaptureChild> start(const std::filesystem::path& program,
                                const ScreenshareArguments& arguments) override;
    void stop(const CaptureChild& child) override;
};

/// File name of the capture program beside the host.
inline constexpr const char* kCaptureProgramName = "kestrun-capture";

/// GStreamer's log levels for the child: WebRTC, the encoder, the screen and sound sources.
inline constexpr const char* kCaptureDebugLevels = "webrtc*:3,x264*:3,ximagesrc:3,pulse*:3";

/// kestrun-capture's command line after the defaults, without the program name. The bearer token is not in
/// it: the child reads it from its standard input.
std::vector<std::string> linuxCaptureArguments(const ScreenshareArguments& arguments);

/// Where the child's log goes, first choice first: the user's state folder ($XDG_STATE_HOME when it is an
/// absolute path, else ~/.local/state) / kestrun / kestrun-capture.log, then the working directory.
std::vector<std::filesystem::path> captureLogCandidates(const char* stateHome, const char* home,
                                                        const std::filesystem::path& workingDirectory);

/// The host's environment ("NAME=value" entries) for the child, with GST_DEBUG set to kCaptureDebugLevels.
std::vector<std::string> captureEnvironment(const std::vector<std::string>& hostEnvironment);

/// The running executable, from /proc/self/exe.
Outcome<std::filesystem::path> runningExecutable();

}  // namespace kestrun::host
