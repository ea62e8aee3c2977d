/*
 * Checks the program and argument list built for installing an update on Windows, for NSIS and MSI
 * packages. Only the resulting values are compared; nothing is started.
 */
#include <gtest/gtest.h>

#include "core/WindowsInstallerCommand.hpp"

using namespace kestrun::host;

TEST(WindowsInstallerCommand, NsisRunsThePackageQuietlyWithTheHostArguments) {
    // Host arguments follow "/ARGS" as separate, unquoted elements, even one containing spaces and
    // quotes.
    EXPECT_EQ(nsisUpdateCommand(R"(C:\Temp\Kestrun 0.1.38\setup.exe)", {"--autostart", "a \"b\""}),
              (CommandLine{R"(C:\Temp\Kestrun 0.1.38\setup.exe)",
                           {"/S", "/R", "/UPDATE", "/ARGS", "--autostart", "a \"b\""}}));
    EXPECT_EQ(nsisUpdateCommand("setup.exe", {}),
              (CommandLine{"setup.exe", {"/S", "/R", "/UPDATE", "/ARGS"}}));
}

TEST(WindowsInstallerCommand, MsiGoesThroughMsiexecInTheSystemFolder) {
    const CommandLine expected{R"(C:\Windows\System32\msiexec.exe)",
                               {"/i", R"(C:\Temp\k.msi)", "/quiet", "/promptrestart", "AUTOLAUNCHAPP=True"}};
    EXPECT_EQ(msiUpdateCommand(R"(C:\Windows)", R"(C:\Temp\k.msi)"), expected);
    // A trailing backslash on the Windows folder must not be doubled.
    EXPECT_EQ(msiUpdateCommand(R"(C:\Windows\)", R"(C:\Temp\k.msi)"), expected);
}
