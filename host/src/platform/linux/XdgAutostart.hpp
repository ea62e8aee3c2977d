#pragma once

#include <filesystem>

#include "core/Autostart.hpp"

namespace kestrun::host {

/// Quotes one argument for the Exec key of a desktop entry (quoting rules of the Exec key, then the
/// escapes of a string value).
std::string desktopExecArgument(const std::string& argument);

/// An XDG autostart entry "<configHome>/autostart/<applicationId>.desktop".
class XdgAutostart : public Autostart {
  public:
    XdgAutostart(std::filesystem::path configHome, std::string applicationId, std::string productName,
                 std::filesystem::path executable);

    Outcome<std::monostate> enable() override;
    Outcome<std::monostate> disable() override;
    bool isEnabled() const override;

    const std::filesystem::path& entryPath() const { return entry_; }

  private:
    std::filesystem::path entry_;
    std::string productName_;
    std::filesystem::path executable_;
};

/// $XDG_CONFIG_HOME, or ~/.config.
std::filesystem::path userConfigHome();

}  // namespace kestrun::host
