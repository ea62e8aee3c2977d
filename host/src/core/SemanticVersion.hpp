#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrun::host {

/// A semantic version "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]". Ordering follows semantic-versioning
/// precedence: build metadata is ignored, a pre-release sorts before its release.
class SemanticVersion {
  public:
    static std::optional<SemanticVersion> parse(std::string_view text);

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

    const std::string& text() const { return text_; }

  private:
    std::uint64_t major_ = 0, minor_ = 0, patch_ = 0;
    std::vector<std::string> prerelease_;
    std::string text_;
};

}  // namespace kestrun::host
