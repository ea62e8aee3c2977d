/*
 * Builds the argument list of a GStreamer pipeline from settings that already have their defaults
 * applied. A video branch and an audio branch each end at a pad of the sink, which is declared
 * last and found by its name.
 */
#include "core/WindowsCaptureArguments.hpp"

#include "core/CaptureSettings.hpp"

namespace kestrun::host {

std::vector<std::string> windowsCaptureArguments(const ScreenshareArguments& arguments) {
    const CaptureSettings settings = captureSettings(arguments);
    const std::string fps = std::to_string(settings.fps);
    // A window handle takes precedence, and the monitor index is used only without one.
    std::string source = settings.window ? "window-handle=" + std::to_string(*settings.window)
                                         : "monitor-index=" + std::to_string(settings.monitorIndex);
    // The frame rate also serves as the key-frame distance, so 30 frames per second give one key
    // frame each second.
    return {
        "-e",
        "d3d11screencapturesrc",
        std::move(source),
        "show-cursor=true",
        "!",
        "videoconvert",
        "!",
        "videoscale",
        "!",
        "video/x-raw,width=" + std::to_string(settings.width) + ",height=" + std::to_string(settings.height) +
            ",framerate=" + fps + "/1",
        "!",
        "mfh264enc",
        "low-latency=true",
        "rc-mode=cbr",
        "bitrate=" + std::to_string(settings.bitrateKbps),
        "gop-size=" + fps,
        "!",
        "h264parse",
        "!",
        "queue",
        "!",
        "whip.video_0",
        "wasapi2src",
        "loopback=true",
        "!",
        "audioconvert",
        "!",
        "audioresample",
        "!",
        "opusenc",
        "!",
        "queue",
        "!",
        "whip.audio_0",
        "whipclientsink",
        "name=whip",
        "signaller::whip-endpoint=" + arguments.whipUrl,
        "signaller::auth-token=" + arguments.bearerToken,
    };
}

}  // namespace kestrun::host
