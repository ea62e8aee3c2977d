#pragma once

#include <cstdint>
#include <optional>

#include "core/ScreenshareArguments.hpp"

namespace kestrun::host {

/// A capture after the defaults of `start_screenshare`: 1920 × 1080 at 60 fps and 8000 kbit/s, monitor 0.
struct CaptureSettings {
    /// The window to capture: only when the page asked for captureType "window" and sent a handle.
    std::optional<std::uint64_t> window;
    std::uint32_t monitorIndex = 0;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    std::uint32_t bitrateKbps = 8000;
    bool operator==(const CaptureSettings&) const = default;
};

CaptureSettings captureSettings(const ScreenshareArguments& arguments);

}  // namespace kestrun::host
