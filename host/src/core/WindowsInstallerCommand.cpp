/*
 * Builds the command lines for two installer kinds without starting anything.
 */
#include "core/WindowsInstallerCommand.hpp"

namespace kestrun::host {

CommandLine nsisUpdateCommand(const std::string& packagePath, const std::vector<std::string>& hostArguments) {
    CommandLine command{packagePath, {"/S", "/R", "/UPDATE", "/ARGS"}};
    // The host's arguments must stay last, behind "/ARGS".
    command.arguments.insert(command.arguments.end(), hostArguments.begin(), hostArguments.end());
    return command;
}

CommandLine msiUpdateCommand(const std::string& systemRoot, const std::string& packagePath) {
    // Trailing separators are dropped, so "C:\Windows\" and "C:\Windows" give the same program
    // path.
    std::string root = systemRoot;
    while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    return {root + "\\System32\\msiexec.exe",
            {"/i", packagePath, "/quiet", "/promptrestart", "AUTOLAUNCHAPP=True"}};
}

}  // namespace kestrun::host
