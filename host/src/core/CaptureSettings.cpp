/*
 * Fills the gaps in the page's screen share arguments with the defaults of CaptureSettings.
 */
#include "core/CaptureSettings.hpp"

namespace kestrun::host {

CaptureSettings captureSettings(const ScreenshareArguments& arguments) {
    CaptureSettings settings;
    // Type "window" without a handle leaves `window` empty, and a handle sent with another type is
    // ignored.
    if (arguments.captureType == "window" && arguments.hwnd) settings.window = arguments.hwnd;
    settings.monitorIndex = arguments.monitorIndex.value_or(settings.monitorIndex);
    settings.width = arguments.width.value_or(settings.width);
    settings.height = arguments.height.value_or(settings.height);
    settings.fps = arguments.fps.value_or(settings.fps);
    settings.bitrateKbps = arguments.bitrateKbps.value_or(settings.bitrateKbps);
    return settings;
}

}  // namespace kestrun::host
