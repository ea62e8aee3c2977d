#pragma once

#include <optional>
#include <string>

#include "core/Outcome.hpp"
#include "core/SemanticVersion.hpp"

namespace kestrun::host {

/// What the update manifest offers for one target: the version and where its signed package lies.
struct UpdateOffer {
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;
    std::string url;
    std::string signature;  ///< base64 of the minisign signature file
    std::string target;
    std::string rawManifest;
};

/// Reads a manifest: the package for `target` comes from `platforms[target]`, or else from a top-level
/// `url` and `signature`. A manifest with neither fails.
Outcome<UpdateOffer> parseUpdateManifest(const std::string& text, const std::string& target);

}  // namespace kestrun::host
