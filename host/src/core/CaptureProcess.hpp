#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/LockedSlot.hpp"
#include "core/Outcome.hpp"
#include "core/ScreenshareArguments.hpp"

namespace kestrun::host {

/// The one running capture child: its process id (and on Windows its handles, owned by the platform code).
struct CaptureChild {
    long long processId = 0;
};

/// Holds the running capture child, written and emptied by `start_screenshare` and `stop_screenshare`.
class CaptureSlot : public LockedSlot<CaptureChild> {};

/// How this platform finds, starts and stops the GStreamer child that captures the screen.
class CaptureProcess {
  public:
    virtual ~CaptureProcess() = default;

    /// The folder with the program's shipped resources, or the reason it cannot be found.
    virtual Outcome<std::filesystem::path> resourceFolder() const = 0;

    /// The program that captures, as this platform ships it below `resourceFolder`; nothing when it is
    /// missing. Windows: the pipeline runner of the GStreamer runtime folder; Linux: kestrun-capture.
    virtual std::optional<std::filesystem::path> findProgram(
        const std::filesystem::path& resourceFolder) const = 0;

    /// Starts `program` as the child; the error is the system's text.
    virtual Outcome<CaptureChild> start(const std::filesystem::path& program,
                                        const ScreenshareArguments& arguments) = 0;

    /// Ends the child: interrupt, up to 30 checks 100 ms apart, then forced termination. Never fails.
    virtual void stop(const CaptureChild& child) = 0;
};

}  // namespace kestrun::host
