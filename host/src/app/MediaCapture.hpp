#pragma once

#include <webkit2/webkit2.h>

namespace kestrun::host {

/// Lets the page talk in voice channels: turns on media capture and WebRTC in the web view and grants the
/// page's requests for the microphone, the camera, the screen and the device list. Cross-origin frames
/// inside the page cannot ask: the web view keeps capture to the page's own origin unless a frame is
/// explicitly allowed, and the client allows none.
void enableMediaCapture(WebKitWebView* view);

}  // namespace kestrun::host
