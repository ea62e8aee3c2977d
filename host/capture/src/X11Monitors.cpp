/*
 * Answers two questions about the X11 display: which screen areas it has, and whether a given
 * window can be captured. Each function opens its own connection and closes it before returning,
 * so neither depends on the other. They share only the error handling convention of returning a
 * text.
 */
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
    // Without the extension monitors stays null, the loop is skipped and the single-screen case
    // below applies. True asks for active monitors only.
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

namespace {

// An Xlib error handler receives no user data, so the code has to travel through a variable at
// file level.
int lastXError = 0;

int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

}  // namespace

std::string x11WindowProblem(std::uint64_t id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return "the X11 display could not be opened";
    // Xlib ends the program on an error by default; an unknown window id is an ordinary failure here.
    lastXError = 0;
    // The handler belongs to the whole process, not to this connection, so the previous one is put
    // back below.
    auto previous = XSetErrorHandler(recordXError);
    XWindowAttributes attributes{};
    Status found = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    // Waits until the server has handled everything sent so far, so a late error still reaches
    // recordXError and not the restored handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!found || lastXError != 0) return "window " + std::to_string(id) + " does not exist";
    // IsViewable also demands that all ancestors are mapped; a mapped window inside an unmapped
    // parent is refused.
    if (attributes.map_state != IsViewable) return "window " + std::to_string(id) + " is not shown";
    return {};
}

}  // namespace kestrun::capture
