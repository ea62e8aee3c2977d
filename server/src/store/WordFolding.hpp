#pragma once

#include <string>
#include <vector>

// How a word is also found when it is written without its diacritics or with the German umlauts spelt
// out: the one rule that both the index (for every message's text) and the search (for every word asked)
// follow, so SQLite and PostgreSQL find the same messages.
namespace kestrun::store {

// The other spellings of `word`, lower-case: its letters without their diacritics ("übung" → "ubung",
// "Straße" → "strasse", "café" → "cafe") and, where that differs, with ä, ö and ü written as ae, oe and ue
// ("uebung"). None for a word without such letters, which is only found as it is written.
std::vector<std::string> foldedForms(const std::string& word);

// The other spellings of every word of a message's text, space-separated, each once: what the index holds
// beside the text itself. A decomposed letter ("u" with a combining diaeresis) counts as the letter.
std::string foldedText(const std::string& text);

}  // namespace kestrun::store
