#pragma once

#include <webkit2/webkit2.h>

#include "app/BridgeEndpoint.hpp"

namespace kestrun::host {

/// Only when KESTRUN_TEST_SCRIPT names a file (set by whoever starts the host, never by page content):
/// runs that script in the page after every load and offers it a "kestrunTest" channel to print result
/// lines on standard output, to send a bridge event as the host would, and to hide or close the window.
/// The web view then also offers stand-in capture devices.
void installTestDriverHooks(WebKitWebView* view, BridgeEndpoint& bridge);

}  // namespace kestrun::host
