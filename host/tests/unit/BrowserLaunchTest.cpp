/*
 * Checks the preparations for a browser start: finding the program, building its argument list and
 * editing its preferences. The argument tests fill a BrowserLaunch and look for whole entries in
 * the resulting list. The search test lays out fake programs in a temporary folder and passes its
 * subfolders as the search path. The preferences test compares parsed JSON, so the order of keys
 * does not matter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json.hpp>
#include <fstream>

#include "TempFolder.hpp"
#include "core/BrowserLaunch.hpp"

using namespace kestrun::host;
namespace fs = std::filesystem;

namespace {

bool has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

void makeProgram(const fs::path& path, bool executable = true) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // chmod sets its mode. Mode 0644 gives a file with the right name that lacks the execute bit.
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
}

}  // namespace

TEST(BrowserArguments, AppModeOnAPipeWithTheHostsProfileAndClass) {
    BrowserLaunch launch{"/usr/bin/chromium",
                         "/home/a/.local/share/org.kestrun.kestrun/browser",
                         "org.kestrun.kestrun",
                         "data:text/html,x",
                         std::nullopt,
                         false,
                         {}};
    auto arguments = browserArguments(launch);
    EXPECT_EQ(arguments.front(), "/usr/bin/chromium");
    // The program stands first and the --app address last; the next test checks that extra flags
    // do not push the address from its place.
    EXPECT_EQ(arguments.back(), "--app=data:text/html,x");
    EXPECT_TRUE(has(arguments, "--remote-debugging-pipe"));
    EXPECT_TRUE(has(arguments, "--user-data-dir=/home/a/.local/share/org.kestrun.kestrun/browser"));
    EXPECT_TRUE(has(arguments, "--class=org.kestrun.kestrun"));
    EXPECT_TRUE(has(arguments, "--disable-background-networking"));
    EXPECT_TRUE(has(arguments, "--autoplay-policy=no-user-gesture-required"));
    for (const auto& argument : arguments) {
        EXPECT_FALSE(argument.starts_with("--remote-debugging-port"))
            << "only the host may drive the browser";
        EXPECT_FALSE(argument.starts_with("--window-size")) << "a later start keeps the user's size";
    }
    // Depends on the boolean passed as false above; the next test passes true and expects the
    // flag.
    EXPECT_FALSE(has(arguments, "--no-sandbox"));
}

TEST(BrowserArguments, FirstStartSizeRootAndExtraFlags) {
    BrowserLaunch launch{"/usr/bin/chromium",
                         "/p",
                         "app.id",
                         "about:blank",
                         std::pair{1280, 800},
                         true,
                         {"--use-fake-device-for-media-stream"}};
    auto arguments = browserArguments(launch);
    EXPECT_TRUE(has(arguments, "--window-size=1280,800"));
    EXPECT_TRUE(has(arguments, "--no-sandbox"));
    EXPECT_TRUE(has(arguments, "--use-fake-device-for-media-stream"));
    EXPECT_EQ(arguments.back(), "--app=about:blank");
}

TEST(FindBrowser, PrefersTheSettingThenDebiansChromiumThenTheUsualNames) {
    TempFolder folder;
    const fs::path first = folder.path() / "first", second = folder.path() / "second";
    makeProgram(second / "chromium");
    makeProgram(first / "google-chrome");
    makeProgram(first / "chromium", false);  // not executable: skipped
    makeProgram(folder.path() / "own" / "my-browser");
    // The two leading colons make empty entries in the search path, which must not disturb the
    // search.
    const std::string searchPath = "::" + first.string() + ":" + second.string();

    struct Case {
        std::string setting;
        std::string search;
        std::string found;  ///< empty: a failure
    };
    // The name outranks the folder: chromium in second wins over google-chrome in first, although
    // first stands earlier in the search path. With first alone, the non-executable chromium is
    // passed over and google-chrome is found. A bare name as the setting is looked up in the
    // search path. A setting that cannot be found is an error, with no fallback to the chromium
    // that the search path does offer.
    const Case cases[] = {
        {"", searchPath, (second / "chromium").string()},
        {"", first.string(), (first / "google-chrome").string()},
        {(folder.path() / "own" / "my-browser").string(), searchPath,
         (folder.path() / "own" / "my-browser").string()},
        {"google-chrome", searchPath, (first / "google-chrome").string()},
        {"/nirgends/chromium", searchPath, ""},
        {"", (folder.path() / "none").string(), ""},
        {"", "", ""},
    };
    for (const auto& [setting, search, found] : cases) {
        auto result = findBrowser(setting, search);
        if (found.empty()) {
            ASSERT_FALSE(result) << setting << " | " << search;
            // A setting that failed must be named in the message; without a setting the message
            // has to give the install command.
            EXPECT_NE(result.error().find(setting.empty() ? "sudo apt install chromium" : setting),
                      std::string::npos)
                << result.error();
        } else {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(result.value(), found);
        }
    }
}

TEST(PreferencesWithoutPasswordSaving, SwitchesItOffAndKeepsTheRest) {
    // Empty or unparsable text is treated like an empty object, and a profile that is no object,
    // such as 7, is replaced by one. In the third case the window placement and the profile name
    // must survive the change.
    const std::pair<std::string, std::string> cases[] = {
        {"", R"({"credentials_enable_service":false,"profile":{"password_manager_enabled":false}})"},
        {"kaputt{", R"({"credentials_enable_service":false,"profile":{"password_manager_enabled":false}})"},
        {R"({"browser":{"window_placement":{"left":10}},"credentials_enable_service":true,"profile":{"name":"A","password_manager_enabled":true}})",
         R"({"browser":{"window_placement":{"left":10}},"credentials_enable_service":false,"profile":{"name":"A","password_manager_enabled":false}})"},
        {R"({"profile":7})",
         R"({"profile":{"password_manager_enabled":false},"credentials_enable_service":false})"},
    };
    for (const auto& [current, expected] : cases) {
        EXPECT_EQ(boost::json::parse(preferencesWithoutPasswordSaving(current)), boost::json::parse(expected))
            << current;
    }
}
