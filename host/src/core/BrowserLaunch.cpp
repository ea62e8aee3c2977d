/*
 * Prepares the start of the window's browser: it finds the executable, builds the command line,
 * edits the profile's preferences text and supplies the first page. Apart from looking for
 * executable files, the functions only compute values; starting the process and storing the
 * preferences are left to the caller.
 */
#include "core/BrowserLaunch.hpp"

#include <unistd.h>

#include <boost/json.hpp>

namespace kestrun::host {

namespace {

constexpr const char* kCandidates[] = {"chromium", "chromium-browser", "google-chrome-stable",
                                       "google-chrome"};

// Folders can carry the execute permission too, hence the test for a regular file. The error code
// overload makes a missing path false instead of an exception.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> onSearchPath(std::string_view name, std::string_view searchPath) {
    while (!searchPath.empty()) {
        std::size_t colon = searchPath.find(':');
        std::string_view folder = searchPath.substr(0, colon);
        // The rest is cut off before the folder is examined, so skipping an empty entry still
        // moves the loop on. "/usr/bin::/opt/bin" yields "/usr/bin", an empty entry, then
        // "/opt/bin".
        searchPath = colon == std::string_view::npos ? std::string_view{} : searchPath.substr(colon + 1);
        if (folder.empty()) continue;  // an empty entry would mean the working folder, which we never search
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> browserArguments(const BrowserLaunch& launch) {
    std::vector<std::string> arguments{
        launch.executable.string(),
        "--remote-debugging-pipe",
        "--user-data-dir=" + launch.profile.string(),
        "--class=" + launch.applicationId,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-sync",
        // No page to go back to is kept alive: the start page would hold a renderer of its own.
        "--disable-features=Translate,MediaRouter,BackForwardCache",
        // The client keeps nothing in cookies; without this the browser asks for the desktop keyring.
        "--password-store=basic",
        // A desktop app sounds its message and mention tones from the start, not only after the first click.
        "--autoplay-policy=no-user-gesture-required",
    };
    if (launch.windowSize) {
        arguments.push_back("--window-size=" + std::to_string(launch.windowSize->first) + "," +
                            std::to_string(launch.windowSize->second));
    }
    if (launch.asRoot) arguments.emplace_back("--no-sandbox");
    // Extra flags come after the host's own and before the start address.
    arguments.insert(arguments.end(), launch.extraFlags.begin(), launch.extraFlags.end());
    arguments.push_back("--app=" + launch.startUrl);
    return arguments;
}

Outcome<std::filesystem::path> findBrowser(std::string_view setting, std::string_view searchPath) {
    if (!setting.empty()) {
        std::filesystem::path named(setting);
        // A setting with a folder part, such as "./chromium", is taken as a path; a bare
        // "chromium" is looked up on the search path.
        if (named.has_parent_path()) {
            if (isExecutableFile(named)) return named;
        } else if (auto found = onSearchPath(setting, searchPath)) {
            return *found;
        }
        // A setting that leads nowhere is a failure of its own; the usual names are not tried in
        // its place.
        return Outcome<std::filesystem::path>::failure(
            "Der mit KESTRUN_BROWSER genannte Browser „" + std::string(setting) +
            "“ wurde nicht gefunden oder ist nicht ausführbar. Nenne dort den Pfad eines Chromium-Browsers.");
    }
    // The order of names outranks the order of folders: an earlier name in the last folder wins
    // over a later name in the first.
    for (const char* name : kCandidates) {
        if (auto found = onSearchPath(name, searchPath)) return *found;
    }
    return Outcome<std::filesystem::path>::failure(
        "Kein Chromium-Browser gefunden: Kestrun zeigt sein Fenster mit Chromium. Installiere das Paket "
        "„chromium“ (sudo apt install chromium) oder nenne einen Chromium-Browser mit der Variablen "
        "KESTRUN_BROWSER.");
}

std::string preferencesWithoutPasswordSaving(const std::string& current) {
    namespace json = boost::json;
    boost::system::error_code error;
    // Empty text is not valid JSON, so a profile without preferences starts from an empty object.
    json::value parsed = current.empty() ? json::value(json::object()) : json::parse(current, error);
    if (error || !parsed.is_object())
        parsed = json::object();  // a damaged file would be reset by the browser too
    json::object& preferences = parsed.get_object();
    preferences["credentials_enable_service"] = false;
    // A missing key is created here as null and then replaced by an object. Add no further keys to
    // preferences while this reference is in use, because an insertion can move the values.
    json::value& profile = preferences["profile"];
    if (!profile.is_object()) profile = json::object();
    profile.get_object()["password_manager_enabled"] = false;
    return json::serialize(parsed);
}

std::string blankStartPage() {
    // The colour's "#" is written as %23, since a bare one would begin the address's fragment and
    // cut the page off there.
    return "data:text/html,<!doctype html><title>Kestrun</title><html style=\"background:%2315171c\"></html>";
}

}  // namespace kestrun::host
