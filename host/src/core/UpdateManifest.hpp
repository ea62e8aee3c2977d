#pragma once

#include <cstdint>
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
    std::optional<std::uint64_t> size;  ///< the package's size in bytes, when the manifest names it
};

/// Reads a manifest: the package for `target` comes from `platforms[target]`, or else from a top-level
/// `url` and `signature`, each with an optional `size` in bytes. A manifest with neither fails.
Outcome<UpdateOffer> parseUpdateManifest(const std::string& text, const std::string& target);

/// The package version a signature's trusted comment names: the token `version:X.Y.Z` among its
/// whitespace-separated tokens (e.g. "version:0.1.38 linux-x86_64").
Outcome<SemanticVersion> versionInTrustedComment(const std::string& trustedComment);

}  // namespace kestrun::host
