/*
 * Finds the browser's windows on the X11 display and writes a minimum size into their size hints.
 * The search walks the window tree from the root over GTK's own X connection, and a window counts
 * only when both its process id and its class match. In a session without X11 nothing is touched
 * and the result is false.
 */
#include "app/WindowLimits.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <functional>

namespace kestrun::host {

namespace {

/// The process that owns `window` by its _NET_WM_PID, or -1.
long windowProcess(Display* display, Window window) {
    // True asks for the atom only if it already exists. When no client has created it, no window
    // can carry the property.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        // Xlib delivers format 32 items as C longs, even where a long has 64 bits, so the value is
        // read through unsigned long.
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

bool hasClass(Display* display, Window window, const std::string& windowClass) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    bool same = (hint.res_class != nullptr && windowClass == hint.res_class) ||
                (hint.res_name != nullptr && windowClass == hint.res_name);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return same;
}

/// Visits the root's children and their children: a window manager puts each top-level window into a frame.
void visitTopLevels(Display* display, Window parent, int depth, const std::function<void(Window)>& visit) {
    Window root, parentOut, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        visit(children[i]);
        // Called with depth 1 on the root, this visits the root's children, then theirs with depth
        // 0, and stops there.
        if (depth > 0) visitTopLevels(display, children[i], depth - 1, visit);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

bool setMinimumWindowSize(pid_t browser, const std::string& windowClass, int width, int height) {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    bool found = false;
    visitTopLevels(display, DefaultRootWindow(display), 1, [&](Window window) {
        if (windowProcess(display, window) != browser || !hasClass(display, window, windowClass)) return;
        XSizeHints hints{};
        long supplied = 0;
        // The present hints are read first because the write below replaces the whole property;
        // without this the window would lose its other hints.
        XGetWMNormalHints(display, window, &hints, &supplied);
        hints.flags |= PMinSize;
        hints.min_width = width;
        hints.min_height = height;
        XSetWMNormalHints(display, window, &hints);
        found = true;
    });
    XFlush(display);
    return found;
}

}  // namespace kestrun::host
