#include <gtest/gtest.h>

#include "domain/Clock.hpp"
#include "domain/PollRules.hpp"
#include "domain/ReactionEmoji.hpp"

using namespace kestrun;

TEST(ReactionEmoji, AcceptsOneEmojiOrAServerEmojiName) {
    const std::vector<std::string> accepted = {
        "👍",
        "👍🏽",                             // skin tone
        "❤️",                               // presentation selector
        "❤️‍🔥",                        // joined with a selector inside
        "👨‍👩‍👧‍👦",            // family of four
        "👩🏻‍❤️‍💋‍👨🏼",  // the longest kind: tones, selector and joiners
        "🇩🇪",                                   // flag of two regional indicators
        "🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",  // flag made of tags
        "1\uFE0F\u20E3",                                                     // keycap
        "#\u20E3",                                                           // keycap without selector
        "©",
        ":party_parrot:",
        ":A1_b:",
        ":" + std::string(domain::kMaxServerEmojiNameLength, 'x') + ":",
    };
    for (const auto& text : accepted) EXPECT_TRUE(domain::acceptableReactionEmoji(text)) << text;

    const std::vector<std::string> refused = {
        "",
        "a",
        "1",
        "ok",
        "<script>",
        " 👍",
        "👍 ",
        "👍👍",  // two emoji
        "👍\n",
        "\u200D👍",       // joiner first
        "👍\u200D",       // joiner last
        "\uFE0F",        // selector alone
        "👍🏽🏽",  // two skin tones
        "🇩🇪🇫",           // a flag and half of another
        "1\uFE0F\u20E32",
        "ä",
        "\xF0\x9F\x91",  // cut-off UTF-8
        "\xC0\xAF",      // overlong form
        "::",
        ":bad name:",
        ":umlaut_ä:",
        ":no_end",
        ":" + std::string(domain::kMaxServerEmojiNameLength + 1, 'x') + ":",
        std::string(20, '\xF0'),
    };
    for (const auto& text : refused) EXPECT_FALSE(domain::acceptableReactionEmoji(text)) << text;
}

TEST(ReactionEmoji, CapsTheLength) {
    // Sixteen joined pictures are well-formed but far longer than any emoji.
    std::string chain = "👍";
    for (int i = 0; i < 15; ++i) chain += "\u200D👍";
    ASSERT_GT(chain.size(), domain::kMaxReactionEmojiBytes);
    EXPECT_FALSE(domain::acceptableReactionEmoji(chain));
    EXPECT_TRUE(domain::acceptableReactionEmoji("👍\u200D👍"));
}

TEST(PollRules, ClickMovesOrTogglesVotes) {
    struct Case {
        std::vector<std::string> held;
        std::string clicked;
        bool allowMultiple;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {{}, "a", false, {"a"}},         // first vote
        {{"a"}, "b", false, {"b"}},      // the single vote moves
        {{"a"}, "a", false, {}},         // clicking one's vote takes it back
        {{}, "a", true, {"a"}},          //
        {{"a"}, "b", true, {"a", "b"}},  // several answers
        {{"a", "b"}, "a", true, {"b"}},  // each toggles on its own
        {{"a", "b"}, "c", true, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked + (c.allowMultiple ? " multiple" : " single"));
        EXPECT_EQ(domain::votesAfterClick(c.held, c.clicked, c.allowMultiple), c.after);
    }
}

TEST(PollRules, EndedWhenClosedOrExpired) {
    auto now = std::chrono::system_clock::now();
    auto at = [](std::chrono::system_clock::time_point time) { return domain::isoTimestamp(time); };
    struct Case {
        const char* name;
        bool closed;
        std::optional<std::string> expires_at;
        bool ended;
    };
    const std::vector<Case> cases = {
        {"open without end", false, std::nullopt, false},
        {"closed by hand", true, std::nullopt, true},
        {"end ahead", false, at(now + std::chrono::hours(1)), false},
        {"end passed", false, at(now - std::chrono::seconds(1)), true},
        {"closed before its end", true, at(now + std::chrono::hours(1)), true},
    };
    for (const auto& c : cases) {
        model::Poll poll;
        poll.closed = c.closed;
        poll.expires_at = c.expires_at;
        EXPECT_EQ(domain::pollEnded(poll, now), c.ended) << c.name;
    }
}
