/*
 * Checks how names for emojis and stickers are cleaned and refused, and which limits and image
 * types apply to each kind. Accepted names come back trimmed, while refused ones throw a
 * domain::Refusal whose full text is compared, so a user sees the message that fits the mistake.
 * The last test goes through artLimits and artName, where the kind of art selects the rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "domain/Refusal.hpp"
#include "domain/ServerArtRules.hpp"

using namespace kestrun;

namespace {

// The refusal's text, or "" when the value was accepted.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const domain::Refusal& error) {
        return error.what();
    }
    return "";
}

// Compared as a whole, so a change to the wording in the domain code has to be repeated here.
const std::string kBadEmojiName =
    "Der Emoji-Name muss 2 bis 32 Zeichen lang sein und darf nur Buchstaben (a-z, A-Z), Ziffern und "
    "Unterstriche enthalten.";
const std::string kBadStickerCharacter =
    "Der Sticker-Name darf keine Steuerzeichen und keines der Zeichen : [ ] enthalten.";
const std::string kBadStickerLength = "Der Sticker-Name muss 2 bis 32 Zeichen lang sein.";

}  // namespace

TEST(ServerArtRules, EmojiNamesAreTrimmedLettersDigitsAndUnderscores) {
    EXPECT_EQ(domain::emojiName("  party_Parrot2 "), "party_Parrot2");
    EXPECT_EQ(domain::emojiName("ok"), "ok");
    // 32 is the longest length accepted; 33 is refused below.
    EXPECT_EQ(domain::emojiName(std::string(32, 'x')), std::string(32, 'x'));
    struct Case {
        std::string name;
        std::string refusal;
    };
    // Names that are empty after trimming get their own message, so " \t " asks for a name instead
    // of complaining about its length. Spaces are removed only at the ends: the one inside "my
    // emoji" is refused.
    const Case refused[] = {
        {"", "Bitte gib einen Namen für das Emoji ein."},
        {" \t ", "Bitte gib einen Namen für das Emoji ein."},
        {"x", kBadEmojiName},
        {std::string(33, 'x'), kBadEmojiName},
        {"my-emoji", kBadEmojiName},
        {"my emoji", kBadEmojiName},
        {":cat:", kBadEmojiName},
        {"käse", kBadEmojiName},  // letters outside a-z are refused, not counted
        {"😀😀", kBadEmojiName},
    };
    for (const Case& c : refused) EXPECT_EQ(refusal([&] { domain::emojiName(c.name); }), c.refusal) << c.name;
}

TEST(ServerArtRules, StickerNamesCountCharactersAndKeepTheTokenIntact) {
    EXPECT_EQ(domain::stickerName("  Fröhliche Katze  "), "Fröhliche Katze");
    EXPECT_EQ(domain::stickerName("öö"), "öö");  // characters, not bytes
    // 32 characters but 64 bytes in UTF-8, so a limit on bytes would refuse it.
    std::string longest;
    for (int i = 0; i < 32; ++i) longest += "ä";
    EXPECT_EQ(domain::stickerName(longest), longest);
    struct Case {
        std::string name;
        std::string refusal;
    };
    // "ä" is two bytes but one character and therefore too short; the longest name plus "a" has 33
    // characters. The colon and brackets are refused wherever they stand, and the line break
    // counts as a control character.
    const Case refused[] = {
        {"   ", "Bitte gib einen Namen für den Sticker ein."},
        {"ä", kBadStickerLength},
        {longest + "a", kBadStickerLength},
        {"a:b", kBadStickerCharacter},
        {"[sticker", kBadStickerCharacter},
        {"katze]", kBadStickerCharacter},
        {"zwei\nZeilen", kBadStickerCharacter},
    };
    for (const Case& c : refused)
        EXPECT_EQ(refusal([&] { domain::stickerName(c.name); }), c.refusal) << c.name;
}

TEST(ServerArtRules, EachKindHasItsOwnLimitsAndTypes) {
    // Both limits are held side by side, so the second call must not change what the first one
    // returned.
    const auto& emojis = domain::artLimits(model::ArtKind::Emoji);
    const auto& stickers = domain::artLimits(model::ArtKind::Sticker);
    EXPECT_EQ(emojis.max_count, 50u);
    EXPECT_EQ(emojis.max_bytes, 256u * 1024);
    EXPECT_EQ(stickers.max_bytes, 500u * 1024);
    auto takes = [](const domain::ArtLimits& limits, std::string_view type) {
        return std::find(limits.types.begin(), limits.types.end(), type) != limits.types.end();
    };
    // JPEG is the one type tried here on which the kinds differ: emojis take it, stickers do not.
    EXPECT_TRUE(takes(emojis, "image/jpeg"));
    EXPECT_FALSE(takes(stickers, "image/jpeg"));
    // Pointers, because an initializer list cannot hold references.
    for (const auto* limits : {&emojis, &stickers}) {
        EXPECT_TRUE(takes(*limits, "image/png"));
        EXPECT_TRUE(takes(*limits, "image/gif"));
        EXPECT_TRUE(takes(*limits, "image/webp"));
        EXPECT_FALSE(takes(*limits, "image/avif"));
    }
    // The name rule follows the kind.
    EXPECT_EQ(domain::artName(model::ArtKind::Sticker, "Hallo Welt"), "Hallo Welt");
    // The same text that passes as a sticker name fails here because of its space.
    EXPECT_EQ(refusal([] { domain::artName(model::ArtKind::Emoji, "Hallo Welt"); }), kBadEmojiName);
}
