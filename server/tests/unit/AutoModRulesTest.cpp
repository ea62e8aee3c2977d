/*
 * Checks the two halves of automatic moderation: finding a banned word in a text, and cleaning and
 * range-checking the settings that hold those words. Matching ignores letter case beyond ASCII and
 * respects word boundaries, while the settings check either returns a tidied copy or throws
 * Refusal.
 */
#include <gtest/gtest.h>

#include "domain/AutoModRules.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun::domain;

// The result points to the entry as spelled in the list, not as written in the text: "MIST!"
// yields "Mist". Spaces count exactly, so "Geh  weg" with two of them does not match "geh weg".
TEST(AutoModRules, FindsBannedWordsOnWordBoundariesInAnyLetterCase) {
    const std::vector<std::string> words = {"Mist", "Ärger", "🍆", "geh weg"};
    struct Case {
        std::string text;
        const char* found;  // null: nothing found
    };
    const std::vector<Case> cases = {
        {"so ein Mist", "Mist"}, {"MIST!", "Mist"},
        {"(mist)", "Mist"},      {"ÄRGER über alles", "Ärger"},
        {"ärger", "Ärger"},      {"Mistkerl", nullptr},
        {"Klassemist", nullptr}, {"ärgerlich", nullptr},
        {"Ein 🍆 hier", "🍆"},     {"x🍆x", "🍆"},  // an emoji has no word around it
        {"Geh  weg", nullptr},   {"GEH WEG!", "geh weg"},
        {"", nullptr},           {"\xff\xfe Mist", "Mist"},  // stray bytes do not hide a word
    };
    for (const auto& each : cases) {
        const std::string* found = bannedWordIn(each.text, words);
        if (each.found == nullptr) {
            EXPECT_EQ(found, nullptr) << each.text;
        } else {
            ASSERT_NE(found, nullptr) << each.text;
            EXPECT_EQ(*found, each.found) << each.text;
        }
    }
    EXPECT_EQ(foldCase("ÄÖÜ ΣΟΦΙΑ Жук"), "äöü σοφια жук");
}

TEST(AutoModRules, KeepsSettingsWithinTheirRanges) {
    kestrun::model::AutoModSettings settings;
    // Outer blanks are trimmed, empty entries dropped, and "mist" goes as a repeat of "Mist"
    // because case is ignored. Five entries become two, with the first spelling kept.
    settings.banned_words = {"  Mist ", "", "mist", "Ärger", "   "};
    settings.spam_threshold = 2;
    settings.spam_window_seconds = 60;
    auto checked = checkedAutoModSettings(settings);
    EXPECT_EQ(checked.banned_words, (std::vector<std::string>{"Mist", "Ärger"}));

    struct Case {
        int threshold;
        int window;
        bool accepted;
    };
    // Both ends of each range are accepted and the next value outside is refused: 2 to 30 for the
    // threshold, 1 to 60 seconds for the window.
    for (const auto& each : std::vector<Case>{
             {2, 1, true}, {30, 60, true}, {1, 5, false}, {31, 5, false}, {5, 0, false}, {5, 61, false}}) {
        settings.spam_threshold = each.threshold;
        settings.spam_window_seconds = each.window;
        if (each.accepted) {
            EXPECT_NO_THROW(checkedAutoModSettings(settings)) << each.threshold << "/" << each.window;
        } else {
            EXPECT_THROW(checkedAutoModSettings(settings), Refusal) << each.threshold << "/" << each.window;
        }
    }
    // The loop left a window of 61 behind. Valid numbers are restored so that the word list alone
    // can cause the refusals below.
    settings.spam_threshold = 5;
    settings.spam_window_seconds = 5;
    settings.banned_words = {std::string(101, 'w')};
    EXPECT_THROW(checkedAutoModSettings(settings), Refusal);
    // The 501 words must all differ, since repeats and empty entries are removed and could bring
    // the list back under its limit.
    settings.banned_words = std::vector<std::string>(501, "");
    for (std::size_t i = 0; i < settings.banned_words.size(); ++i)
        settings.banned_words[i] = "w" + std::to_string(i);
    EXPECT_THROW(checkedAutoModSettings(settings), Refusal);
}
