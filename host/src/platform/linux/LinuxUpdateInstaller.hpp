#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/UpdateInstaller.hpp"

namespace kestrun::host {

/// What kind of Linux package an update is, by its first bytes.
enum class LinuxPackageKind { AppImage, TarGz, Unknown };
LinuxPackageKind linuxPackageKind(const std::vector<std::uint8_t>& bytes);

/// Installs an update over the running install: an AppImage replaces the AppImage file the host runs
/// from; a .tar.gz replaces the install folder (the executable's folder) as a whole. Restart re-executes
/// the new program with the host's own arguments.
class LinuxUpdateInstaller : public UpdateInstaller {
  public:
    struct Install {
        std::filesystem::path folder;                   ///< folder of the running executable
        std::string executableName;                     ///< its file name inside the folder
        std::optional<std::filesystem::path> appImage;  ///< the AppImage file, when running from one
    };

    LinuxUpdateInstaller(Install install, std::vector<std::string> hostArguments,
                         std::function<void()> beforeRestart)
        : install_(std::move(install)),
          arguments_(std::move(hostArguments)),
          beforeRestart_(std::move(beforeRestart)) {}

    Outcome<std::monostate> install(const PendingUpdate& update) override;
    Outcome<std::monostate> restart() override;

  private:
    Outcome<std::monostate> replaceAppImage(const std::vector<std::uint8_t>& bytes);
    Outcome<std::monostate> replaceFolder(const std::vector<std::uint8_t>& bytes);

    Install install_;
    std::vector<std::string> arguments_;
    std::function<void()> beforeRestart_;
    std::filesystem::path restartProgram_;
};

}  // namespace kestrun::host
