#pragma once

#include "platform/CaptureProcess.hpp"

namespace kestrun::host {

/// The capture child on Linux: the runtime folder beside the executable, stopped by SIGINT to its process
/// group, then SIGKILL after about three seconds.
class LinuxCaptureProcess : public CaptureProcess {
  public:
    Outcome<std::filesystem::path> resourceFolder() const override;
    std::string launcherName() const override { return "gst-launch-1.0"; }
    Outcome<CaptureChild> start(const std::filesystem::path& runtimeFolder,
                                const ScreenshareArguments& arguments) override;
    void stop(const CaptureChild& child) override;
};

/// The running executable, from /proc/self/exe.
Outcome<std::filesystem::path> runningExecutable();

}  // namespace kestrun::host
