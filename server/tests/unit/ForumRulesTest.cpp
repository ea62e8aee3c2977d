/*
 * Checks the rules for forum posts, tags and view settings. Input is trimmed, flattened or matched
 * against the forum's tags and comes back in its final form, while unusable input throws a Refusal
 * with a German message. Lengths count characters, so several cases use letters of more than one
 * byte.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/ForumRules.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun;

namespace {

// An empty result means that nothing was refused; only a Refusal is caught.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const domain::Refusal& error) {
        return error.what();
    }
    return "";
}

// Needed because std::string's fill constructor repeats a single char, while "ä" is two bytes in
// UTF-8.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Stands at namespace scope so that the lambdas without captures can use it too. One tag has no
// emoji, since that is optional.
const std::vector<model::ForumTag> kTags = {
    {"t1", "forum", "Frage", "❓"}, {"t2", "forum", "Hilfe", std::nullopt}, {"t3", "forum", "Idee", "💡"}};

}  // namespace

TEST(ForumRules, TitleIsTrimmedAndHoldsOneTo150Characters) {
    EXPECT_EQ(domain::forumPostTitle("  Wie geht das?\n"), "Wie geht das?");
    EXPECT_EQ(domain::forumPostTitle(repeated("ä", 150)), repeated("ä", 150));  // characters, not bytes
    // 152 characters before trimming, 150 after, so blanks at the edges do not count towards the
    // limit.
    EXPECT_EQ(domain::forumPostTitle(" " + repeated("x", 150) + " "), repeated("x", 150));
    EXPECT_EQ(refusal([] { domain::forumPostTitle(" \t\n "); }), "Bitte gib einen Titel ein.");
    EXPECT_EQ(refusal([] { domain::forumPostTitle(repeated("x", 151)); }),
              "Der Titel darf höchstens 150 Zeichen lang sein.");
}

TEST(ForumRules, PreviewFlattensWhiteSpaceAndCutsAfter200Characters) {
    // A run of blanks, tabs and line breaks becomes one blank, and at either end it disappears.
    EXPECT_EQ(domain::forumPreview("  Erste Zeile\n\n  zweite\tZeile  "), "Erste Zeile zweite Zeile");
    EXPECT_EQ(domain::forumPreview(""), "");
    EXPECT_EQ(domain::forumPreview(repeated("ö", 200)), repeated("ö", 200));
    // A cut never splits a character, and a blank before the cut is not kept before the ellipsis.
    EXPECT_EQ(domain::forumPreview(repeated("ö", 201)), repeated("ö", 200) + "…");
    // 201 characters in all. The first 200 end in the blank, which is dropped, so 199 letters and
    // the ellipsis remain.
    EXPECT_EQ(domain::forumPreview(repeated("a", 199) + " b"), repeated("a", 199) + "…");
}

TEST(ForumRules, ChosenTagsKeepTheAuthorsOrderOnce) {
    auto ids = [](const std::vector<model::ForumTag>& tags) {
        std::vector<std::string> list;
        for (const auto& tag : tags) list.push_back(tag.id);
        return list;
    };
    EXPECT_EQ(ids(domain::chosenForumTags({"t3", "t1"}, kTags)), (std::vector<std::string>{"t3", "t1"}));
    // The second "t2" is skipped and the first keeps its place.
    EXPECT_EQ(ids(domain::chosenForumTags({"t2", "t3", "t2"}, kTags)),
              (std::vector<std::string>{"t2", "t3"}));
    EXPECT_TRUE(domain::chosenForumTags({}, kTags).empty());
    // One unknown id refuses the whole choice, even next to a valid one.
    EXPECT_EQ(refusal([] {
                  domain::chosenForumTags({"t1", "elsewhere"}, kTags);
              }),
              "Diesen Tag gibt es in diesem Forum nicht.");
}

TEST(ForumRules, TagNamesAreUniquePerForumInAnyLetterCase) {
    EXPECT_EQ(domain::forumTagName("  Anleitung ", kTags), "Anleitung");
    // Clashes with the existing "Hilfe", as letter case is ignored in the comparison.
    EXPECT_EQ(refusal([] { domain::forumTagName("hILFE", kTags); }),
              "Diesen Tag gibt es in diesem Forum schon.");
    EXPECT_EQ(refusal([] { domain::forumTagName("  ", kTags); }), "Bitte gib einen Namen für den Tag ein.");
    EXPECT_EQ(refusal([] { domain::forumTagName(repeated("x", 51), kTags); }),
              "Der Name eines Tags darf höchstens 50 Zeichen lang sein.");
}

TEST(ForumRules, TagEmojiIsOneUnicodeEmojiOrNone) {
    EXPECT_EQ(domain::forumTagEmoji(std::nullopt), std::nullopt);
    // A blank text counts as no emoji and is not refused.
    EXPECT_EQ(domain::forumTagEmoji(std::string(" ")), std::nullopt);
    EXPECT_EQ(domain::forumTagEmoji(std::string("💡")), "💡");
    // Plain letters, two emoji in a row and a shortcode: none of them is exactly one emoji.
    for (const std::string refused : {"ok", "💡💡", ":party:"}) {
        EXPECT_EQ(refusal([&] { domain::forumTagEmoji(refused); }),
                  "Als Emoji eines Tags geht nur ein einzelnes Emoji.")
            << refused;
    }
}

TEST(ForumRules, ViewPreferencesTakeOnlyKnownModes) {
    auto prefs = domain::forumViewPrefs("gallery", "top");
    EXPECT_EQ(prefs.view_mode, "gallery");
    EXPECT_EQ(prefs.sort_mode, "top");
    // A default-constructed value already holds valid modes, "list" and "activity".
    EXPECT_EQ(model::ForumViewPrefs{}.view_mode, "list");
    EXPECT_EQ(model::ForumViewPrefs{}.sort_mode, "activity");
    EXPECT_EQ(refusal([] { domain::forumViewPrefs("grid", "top"); }),
              "Die Ansicht muss \"list\" oder \"gallery\" sein.");
    // Modes are compared exactly: "Top" is refused although "top" is known.
    EXPECT_EQ(refusal([] { domain::forumViewPrefs("list", "Top"); }),
              "Die Sortierung muss \"activity\", \"new\" oder \"top\" sein.");
}
