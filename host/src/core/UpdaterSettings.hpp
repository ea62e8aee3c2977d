#pragma once

#include <string>

namespace kestrun::host {

/// The updater's build-time configuration.
struct UpdaterSettings {
    std::string endpoint;        ///< the manifest address; must be https
    std::string publicKey;       ///< base64 of a minisign public-key file (152 characters)
    std::string currentVersion;  ///< the running version
    std::string target;          ///< key of this build in the manifest's `platforms`
};

}  // namespace kestrun::host
