#pragma once

#include <sys/types.h>

#include <string>

namespace kestrun::host {

/// Gives the browser's top-level window of class `windowClass` (started as process `browser`) a minimum
/// size, which the window manager keeps when the user resizes it; the browser has no such setting of its
/// own. False when no such window is found (a session without X11).
bool setMinimumWindowSize(pid_t browser, const std::string& windowClass, int width, int height);

}  // namespace kestrun::host
