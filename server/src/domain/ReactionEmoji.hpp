#pragma once

#include <cstddef>
#include <string>

namespace kestrun::domain {

// Longest reaction text accepted, in bytes: room for the longest emoji sequences (skin tones joined into
// couples, flags made of tags) and for ":" name ":" of a server emoji.
constexpr std::size_t kMaxReactionEmojiBytes = 64;
constexpr std::size_t kMaxServerEmojiNameLength = 32;

// A reaction is one Unicode emoji (with its skin tone, presentation selector, joined parts, flag or keycap)
// or ":" name ":" of a server emoji, the name made of ASCII letters, digits and "_".
bool acceptableReactionEmoji(const std::string& text);

}  // namespace kestrun::domain
