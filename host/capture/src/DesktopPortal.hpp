#pragma once

#include <string>
#include <variant>

#include "CapturePipeline.hpp"

namespace kestrun::capture {

/// Asks the desktop portal (org.freedesktop.portal.ScreenCast on the session bus) for one screen-cast
/// stream, a window when `window` is set, else a monitor; the user picks it in the portal's own dialog. The
/// portal session lives as long as the program. Returns the PipeWire remote and node, or why there is none.
std::variant<PipeWireStream, std::string> openPortalScreenCast(bool window);

}  // namespace kestrun::capture
