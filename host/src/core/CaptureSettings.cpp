#include "core/CaptureSettings.hpp"

namespace kestrun::host {

CaptureSettings captureSettings(const ScreenshareArguments& arguments) {
    CaptureSettings settings;
    if (arguments.captureType == "window" && arguments.hwnd) settings.window = arguments.hwnd;
    settings.monitorIndex = arguments.monitorIndex.value_or(settings.monitorIndex);
    settings.width = arguments.width.value_or(settings.width);
    settings.height = arguments.height.value_or(settings.height);
    settings.fps = arguments.fps.value_or(settings.fps);
    settings.bitrateKbps = arguments.bitrateKbps.value_or(settings.bitrateKbps);
    return settings;
}

std::vector<std::string> windowsCaptureArguments(const ScreenshareArguments& arguments) {
    const CaptureSettings settings = captureSettings(arguments);
    const std::string fps = std::to_string(settings.fps);
    std::string source = settings.window ? "window-handle=" + std::to_string(*settings.window)
                                         : "monitor-index=" + std::to_string(settings.monitorIndex);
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
