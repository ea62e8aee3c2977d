#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kestrun::capture {

/// One X11 window, by its id.
struct X11Window {
    std::uint64_t id = 0;
};

/// A rectangle of the X11 screen, such as one monitor.
struct ScreenArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// A PipeWire screen-cast stream that the desktop portal opened: the remote's file descriptor and the node.
struct PipeWireStream {
    int fd = -1;
    std::uint32_t node = 0;
};

using CaptureSource = std::variant<X11Window, ScreenArea, PipeWireStream>;

struct PipelineSettings {
    CaptureSource source;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t fps = 60;
    std::uint32_t bitrateKbps = 8000;
    /// The PulseAudio source whose sound is sent: the default output's monitor.
    std::string audioDevice = "@DEFAULT_MONITOR@";
};

/// Names of the elements that the program looks up in the pipeline.
inline constexpr const char* kWebrtcName = "webrtc";

/// The GStreamer pipeline description: the screen (with the pointer) scaled to width × height at fps frames
/// per second, I420, H.264 constrained baseline with low latency at bitrateKbps and a key frame every fps
/// frames; the audio device as Opus; both as RTP into a send-only `webrtcbin` named `kWebrtcName`.
std::string capturePipeline(const PipelineSettings& settings);

}  // namespace kestrun::capture
