#pragma once

#include <string>
#include <vector>

namespace kestrun::host {

/// A program and its arguments, each argument passed as one entry whatever characters it holds.
struct CommandLine {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const CommandLine&) const = default;
};

/// Quiet update with an NSIS installer: the package itself, told to update and restart the host with the
/// arguments the host was started with.
CommandLine nsisUpdateCommand(const std::string& packagePath, const std::vector<std::string>& hostArguments);

/// Quiet update with a Windows Installer package, through msiexec.exe in the system folder.
CommandLine msiUpdateCommand(const std::string& systemRoot, const std::string& packagePath);

}  // namespace kestrun::host
