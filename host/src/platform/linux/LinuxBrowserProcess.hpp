#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// The window's browser, started with the DevTools pipe on its descriptors 3 (it reads) and 4 (it writes).
struct BrowserProcess {
    pid_t pid = -1;
    int toBrowser = -1;    ///< the host writes commands here
    int fromBrowser = -1;  ///< the host reads answers and events here
};

/// Starts `arguments` (the executable first). The browser ends with the host: when the host's end of the
/// pipe closes, and when the host process dies.
Outcome<BrowserProcess> spawnBrowser(const std::vector<std::string>& arguments);

/// Waits for the browser to end, asking it with SIGTERM after `grace` and forcing it after as long again;
/// the exit code, or 128 plus the signal that ended it.
int awaitBrowserEnd(pid_t pid, std::chrono::milliseconds grace);

}  // namespace kestrun::host
