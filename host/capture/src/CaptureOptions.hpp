#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrun::capture {

/// What the program was asked to capture and how to send it. The WHIP credential is not among them: it is
/// read from standard input so that it never shows in the process list.
struct CaptureOptions {
    std::string whipUrl;
    /// The X11 window to capture; without one, monitor `monitorIndex` is captured.
    std::optional<std::uint64_t> window;
    std::uint32_t monitorIndex = 0;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    std::uint32_t bitrateKbps = 8000;
};

/// The options, or the reason the command line is unusable (an unknown switch, a missing value, a value
/// that is not a number in range, no WHIP URL). `arguments` excludes the program name.
std::variant<CaptureOptions, std::string> parseCaptureOptions(const std::vector<std::string>& arguments);

/// The usage text printed for a command line that cannot be used.
extern const char* const kCaptureUsage;

}  // namespace kestrun::capture
