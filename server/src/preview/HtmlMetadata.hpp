#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/LinkPreview.hpp"

namespace kestrun::preview {

using model::LinkPreview;

constexpr std::size_t kMaxTitleCharacters = 300;
constexpr std::size_t kMaxDescriptionCharacters = 1000;
constexpr std::size_t kMaxSiteNameCharacters = 100;

// Reads a page's preview from its HTML (valid UTF-8): Open Graph first (og:title, og:description,
// og:image, og:site_name), then <title> and <meta name="description">. The image is made absolute against
// `pageUrl`, the address the page was finally loaded from, and dropped unless it is http or https; the
// site name falls back to that address's host. Texts are whitespace-collapsed and cut to their limits.
LinkPreview extractPreview(std::string_view html, std::string_view pageUrl);

// Runs of white space and control characters become one blank, without any at either end.
std::string collapseWhitespace(std::string_view utf8);

// At most `maxCharacters` characters of valid UTF-8, never cutting one apart.
std::string truncateCharacters(std::string_view utf8, std::size_t maxCharacters);

}  // namespace kestrun::preview
