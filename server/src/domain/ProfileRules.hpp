#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/People.hpp"

namespace kestrun::domain {

constexpr std::size_t kMaxBioLength = 190;
constexpr std::size_t kMaxPronounsLength = 30;
constexpr std::size_t kMaxStatusLineLength = 128;
constexpr std::size_t kMaxStatusEmojiLength = 32;
constexpr std::size_t kMaxActivityLength = 128;
constexpr std::size_t kMaxNoteLength = 256;

// How long a status line stays: "30m", "1h", "4h" or "24h"; nullopt for any other text.
std::optional<std::chrono::seconds> statusLineDuration(const std::string& choice);

// Checks every field sent and brings it into its stored form: the name as at sign-up, texts within their
// lengths, a status line or activity that is blank becomes null. Refuses with a German text. Which items
// the user may wear is the profile service's to check.
model::ProfilePatch checkedProfilePatch(model::ProfilePatch patch);

// "#" and six hexadecimal digits.
bool isColour(const std::string& text);

}  // namespace kestrun::domain
