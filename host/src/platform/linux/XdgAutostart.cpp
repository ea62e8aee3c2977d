/*
 * Switches start at login on and off by writing or removing one desktop entry file. The file is
 * the whole state: `isEnabled` looks at the disk each time, so a change made outside the program
 * is seen. `enable` writes a complete new entry on every call, which also refreshes an outdated
 * executable path.
 */
#include "platform/linux/XdgAutostart.hpp"

#include <cstdlib>
#include <fstream>

namespace kestrun::host {

std::string desktopExecArgument(const std::string& argument) {
    // Inside double quotes the Exec key needs \ before " ` $ and \; the string value then doubles every \.
    std::string quoted = "\"";
    // With both layers of escaping, a$b becomes "a\\$b" and a single backslash becomes four. A
    // percent sign is doubled because Exec uses it for field codes, and a newline is written as \n
    // because a raw one would end the key's line.
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted += '%';
        } else if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

XdgAutostart::XdgAutostart(std::filesystem::path configHome, std::string applicationId,
                           std::string productName, std::filesystem::path executable)
    : entry_(configHome / "autostart" / (applicationId + ".desktop")),
      productName_(std::move(productName)),
      executable_(std::move(executable)) {}

Outcome<std::monostate> XdgAutostart::enable() {
    using Result = Outcome<std::monostate>;
    std::error_code error;
    std::filesystem::create_directories(entry_.parent_path(), error);
    if (error) return Result::failure("Autostart-Ordner kann nicht angelegt werden: " + error.message());
    std::filesystem::path partial = entry_;
    // The entry is written under another name and then renamed, so a login does not find it half
    // written.
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << productName_ << "\n"
            << "Exec=" << desktopExecArgument(executable_.string()) << " --autostart\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // The stream also reports a failed open or an earlier failed write here. The surrounding
        // block closes the file before the rename.
        if (!out.flush()) return Result::failure("Autostart-Eintrag kann nicht geschrieben werden");
    }
    std::filesystem::rename(partial, entry_, error);
    if (error) return Result::failure("Autostart-Eintrag kann nicht geschrieben werden: " + error.message());
    return std::monostate{};
}

Outcome<std::monostate> XdgAutostart::disable() {
    std::error_code error;
    // Removing a file that does not exist is not an error, so disabling twice succeeds.
    std::filesystem::remove(entry_, error);
    if (error)
        return Outcome<std::monostate>::failure("Autostart-Eintrag kann nicht entfernt werden: " +
                                                error.message());
    return std::monostate{};
}

bool XdgAutostart::isEnabled() const {
    std::error_code error;
    // Only the file's presence counts; its content is not read.
    return std::filesystem::is_regular_file(entry_, error);
}

std::filesystem::path userConfigHome() {
    // An empty or relative value is ignored in favour of HOME. Without HOME the result is
    // /.config.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".config";
}

}  // namespace kestrun::host
