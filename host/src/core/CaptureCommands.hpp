#pragma once

#include <filesystem>
#include <optional>

#include "core/CaptureProcess.hpp"
#include "core/Outcome.hpp"
#include "core/ScreenshareArguments.hpp"

namespace kestrun::host {

/// The first GStreamer runtime folder below `resourceFolder` that holds bin/`launcher`: "gstreamer-runtime",
/// then "_up_/gstreamer-runtime" (how the Windows build ships its pipeline runner).
std::optional<std::filesystem::path> findCaptureRuntime(const std::filesystem::path& resourceFolder,
                                                        const std::string& launcher);

/// `start_screenshare` and `stop_screenshare` around `CaptureSlot`.
class CaptureCommands {
  public:
    CaptureCommands(CaptureSlot& slot, CaptureProcess& process) : slot_(slot), process_(process) {}

    /// Stops a running child, then starts a new one; on failure the rejection text.
    Outcome<std::monostate> startScreenshare(const ScreenshareArguments& arguments);

    /// Stops a running child; also fine when none runs.
    void stopScreenshare();

  private:
    CaptureSlot& slot_;
    CaptureProcess& process_;
};

}  // namespace kestrun::host
