#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// What the window's browser is started with.
struct BrowserLaunch {
    std::filesystem::path executable;
    std::filesystem::path profile;  ///< the host's own user-data folder
    std::string applicationId;      ///< the window class, so the desktop groups the window under the app
    std::string startUrl;           ///< shown until the host has taken over the page
    /// Only on the very first start; later starts keep the size the user left the window at.
    std::optional<std::pair<int, int>> windowSize;
    bool asRoot = false;  ///< the browser refuses to start as root inside its sandbox
    std::vector<std::string> extraFlags;
};

/// The browser's command line: app mode (no tabs, no address bar), the DevTools protocol on a pipe and
/// never on a port, no first-run pages and no background traffic to the browser maker's services.
std::vector<std::string> browserArguments(const BrowserLaunch& launch);

/// The Chromium-family browser to show the window in: `setting` (KESTRUN_BROWSER: a path, or a name
/// looked up on `searchPath`) when given, else the first of Debian's `chromium` and the usual names on
/// `searchPath`. The failure says in German what to install or set.
Outcome<std::filesystem::path> findBrowser(std::string_view setting, std::string_view searchPath);

/// The browser profile's "Default/Preferences" text (`current`, empty when there is none yet) with the
/// browser's password saving switched off: the client signs in with its own token, and a password the
/// browser kept would lie in the profile under a key that is no secret. Everything else stays as it was.
std::string preferencesWithoutPasswordSaving(const std::string& current);

/// The page the window shows before the client is served: the client's own background, so the start does
/// not flash white.
std::string blankStartPage();

}  // namespace kestrun::host
