#include "X11Monitors.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace kestrun::capture {

std::variant<std::vector<ScreenArea>, std::string> x11Monitors() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::string("the X11 display could not be opened");
    std::vector<ScreenArea> areas;
    int count = 0, eventBase = 0, errorBase = 0;
    XRRMonitorInfo* monitors = nullptr;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    }
    for (int i = 0; monitors != nullptr && i < count; ++i) {
        areas.push_back(ScreenArea{monitors[i].x, monitors[i].y,
                                   static_cast<std::uint32_t>(monitors[i].width),
                                   static_cast<std::uint32_t>(monitors[i].height)});
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    if (areas.empty()) {
        // A display without the RandR extension's monitors (a bare X server) is one screen.
        Screen* screen = DefaultScreenOfDisplay(display);
        areas.push_back(ScreenArea{0, 0, static_cast<std::uint32_t>(WidthOfScreen(screen)),
                                   static_cast<std::uint32_t>(HeightOfScreen(screen))});
    }
    XCloseDisplay(display);
    return areas;
}

}  // namespace kestrun::capture
