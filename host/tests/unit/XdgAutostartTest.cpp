/*
 * Checks switching autostart on and off through a desktop entry in a temporary configuration
 * folder, and the quoting of the program path in it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempFolder.hpp"
#include "platform/linux/XdgAutostart.hpp"

using namespace kestrun::host;

TEST(XdgAutostart, EnableWritesAnEntryThatStartsWithAutostartAndDisableRemovesIt) {
    TempFolder config;
    XdgAutostart autostart(config.path(), "org.kestrun.kestrun", "Kestrun", "/opt/Kestrun 1/kestrun");
    EXPECT_FALSE(autostart.isEnabled());

    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.entryPath(), config.path() / "autostart" / "org.kestrun.kestrun.desktop");
    std::ifstream in(autostart.entryPath());
    std::string entry{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Kestrun\n"), std::string::npos) << entry;
    // The path contains a space and is quoted as one argument, with --autostart outside the
    // quotes.
    EXPECT_NE(entry.find("\nExec=\"/opt/Kestrun 1/kestrun\" --autostart\n"), std::string::npos) << entry;

    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(autostart.isEnabled());
    // Disabling again, with no entry left, still succeeds.
    EXPECT_TRUE(autostart.disable().ok());
}

TEST(XdgAutostart, ExecArgumentsAreQuotedForTheDesktopEntry) {
    // Escaping happens twice, once for the quoted argument and once for the entry's string value:
    // "$" gets two backslashes and one backslash becomes four. "%" is doubled, since a single one
    // starts a field code.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/kestrun", R"("/usr/bin/kestrun")"},
        {"/home/a b/kestrun", R"("/home/a b/kestrun")"},
        {"/x/$HOME`id`\"q\"", R"("/x/\\$HOME\\`id\\`\\"q\\"")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/100%", R"("/x/100%%")"},
    };
    for (auto [argument, quoted] : cases) EXPECT_EQ(desktopExecArgument(argument), quoted) << argument;
}
