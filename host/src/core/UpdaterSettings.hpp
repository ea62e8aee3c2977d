#pragma once

#include <cstdint>
#include <string>

namespace kestrun::host {

/// The updater's build-time configuration.
struct UpdaterSettings {
    std::string endpoint;        ///< the manifest address; must be https
    std::string publicKey;       ///< base64 of a minisign public-key file (152 characters)
    std::string currentVersion;  ///< the running version
    std::string target;          ///< key of this build in the manifest's `platforms`
    /// No package is larger, whatever the manifest says: it is held in memory until it is installed.
    std::uint64_t packageCeiling = 512ULL * 1024 * 1024;
    /// How far a download may run past the manifest's `size` before it is stopped.
    std::uint64_t packageMargin = 64 * 1024;
};

}  // namespace kestrun::host
