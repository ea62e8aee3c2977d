#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/ServerAutomation.hpp"

namespace kestrun::domain {

// What the word filter takes: at most this many words, each at most this long (in characters).
inline constexpr std::size_t kMaxBannedWords = 500;
inline constexpr std::size_t kMaxBannedWordLength = 100;
inline constexpr int kMinSpamThreshold = 2;
inline constexpr int kMaxSpamThreshold = 30;
inline constexpr int kMinSpamWindowSeconds = 1;
inline constexpr int kMaxSpamWindowSeconds = 60;

// The settings as they are kept: every word trimmed, blank and repeated words (in any letter case) dropped;
// refuses numbers outside their ranges and words that are too long or too many.
model::AutoModSettings checkedAutoModSettings(model::AutoModSettings settings);

// The first banned word that `text` holds as a whole word, in any letter case: the letters and digits
// right before and after it are not part of it ("Ass" is in "Ass!" but not in "Klasse").
const std::string* bannedWordIn(const std::string& text, const std::vector<std::string>& bannedWords);

// The text with every letter in its small form, for any script: "ÄRGER" becomes "ärger".
std::string foldCase(const std::string& text);

}  // namespace kestrun::domain
