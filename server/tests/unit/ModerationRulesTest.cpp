/*
 * Pins down the domain rules for nicknames and channel settings by calling the functions directly,
 * with no server or database behind them. Bad input must surface as a Refusal, and for channel
 * changes its kind and exact German text are checked too. withChanges takes a channel and a set of
 * optional changes and returns the changed copy, so one result can be fed into the next call.
 * channelName is tested alone first and then through withChanges, to show that a rename follows
 * the same rule.
 */
#include <gtest/gtest.h>

#include "domain/ChannelSettings.hpp"
#include "domain/MemberModeration.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun;

TEST(ModerationRules, Nickname) {
    EXPECT_EQ(domain::normalizeNickname("  Kapitän  "), "Kapitän");
    EXPECT_EQ(domain::normalizeNickname("   "), std::nullopt);
    EXPECT_EQ(domain::normalizeNickname(""), std::nullopt);
    EXPECT_EQ(domain::normalizeNickname(std::string(32, 'n')), std::string(32, 'n'));
    // Length counts characters, not bytes.
    std::string umlauts;
    // "ü" takes two bytes in UTF-8, so this name has 32 characters in 64 bytes. A byte count would
    // refuse it, while one more "ü" makes 33 characters and must be refused.
    for (int i = 0; i < 32; ++i) umlauts += "ü";
    EXPECT_EQ(domain::normalizeNickname(umlauts), umlauts);
    for (const std::string& bad :
         {std::string(33, 'n'), umlauts + "ü", std::string("Zeile\nzwei"), std::string("Tab\there")}) {
        EXPECT_THROW(domain::normalizeNickname(bad), domain::Refusal) << bad;
    }
}

TEST(ModerationRules, ChannelChangesApplyOnlyTheFieldsSent) {
    model::Channel channel{"c1", "s1", "allgemein", model::ChannelType::Text};
    channel.topic = "Alles";
    model::ChannelChanges slowmodeOnly;
    slowmodeOnly.slowmode_seconds = 30;
    model::Channel changed = domain::withChanges(channel, slowmodeOnly);
    EXPECT_EQ(changed.slowmode_seconds, 30);
    EXPECT_EQ(changed.name, "allgemein");
    EXPECT_EQ(changed.topic, "Alles");

    // Applied on top of the earlier result, where slow mode is 30. The explicit 0 must switch it
    // off, so a field set to zero has to stay distinct from a field that was not sent.
    model::ChannelChanges all;
    all.name = "  neu  ";
    all.topic = " Thema ";
    all.is_nsfw = true;
    all.is_announcement = true;
    all.media_only = true;
    all.user_limit = 99;
    all.slowmode_seconds = 0;
    changed = domain::withChanges(changed, all);
    EXPECT_EQ(changed.name, "neu");
    EXPECT_EQ(changed.topic, "Thema");
    EXPECT_TRUE(changed.is_nsfw && changed.is_announcement && changed.media_only);
    EXPECT_EQ(changed.user_limit, 99);
    EXPECT_EQ(changed.slowmode_seconds, 0);

    // Announcement and media-only stay text-channel flags, as on creation.
    model::Channel voice{"v1", "s1", "Sprache", model::ChannelType::Voice};
    // The same changes as for the text channel: the two text-only flags are dropped without a
    // refusal, and the user limit of 99 still goes through.
    model::Channel voiceChanged = domain::withChanges(voice, all);
    EXPECT_FALSE(voiceChanged.is_announcement);
    EXPECT_FALSE(voiceChanged.media_only);
    EXPECT_EQ(voiceChanged.user_limit, 99);
}

TEST(ModerationRules, ChannelChangesRefuseValuesOutOfRange) {
    struct Case {
        const char* name;
        model::ChannelChanges changes;
        std::string error;
    };
    // Builds a change set with one field set, so a refusal can only come from that field. The
    // generic parameter lets each case pass a short lambda without naming the type.
    auto with = [](auto set) {
        model::ChannelChanges changes;
        set(changes);
        return changes;
    };
    const std::vector<Case> cases = {
        {"negative slow mode", with([](auto& c) { c.slowmode_seconds = -1; }),
         "Der Slow Mode muss zwischen 0 und 21600 Sekunden liegen."},
        {"slow mode above six hours", with([](auto& c) { c.slowmode_seconds = 21601; }),
         "Der Slow Mode muss zwischen 0 und 21600 Sekunden liegen."},
        {"user limit 100", with([](auto& c) { c.user_limit = 100; }),
         "Das User-Limit muss zwischen 0 und 99 liegen."},
        {"negative user limit", with([](auto& c) { c.user_limit = -1; }),
         "Das User-Limit muss zwischen 0 und 99 liegen."},
        {"blank name", with([](auto& c) { c.name = "  "; }), "Bitte gib einen Kanalnamen ein."},
        {"long name", with([](auto& c) { c.name = std::string(101, 'k'); }),
         "Der Kanalname darf höchstens 100 Zeichen lang sein."},
        {"long topic", with([](auto& c) { c.topic = std::string(1025, 't'); }),
         "Das Thema darf höchstens 1024 Zeichen lang sein."},
    };
    model::Channel channel{"c1", "s1", "allgemein", model::ChannelType::Text};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            domain::withChanges(channel, c.changes);
            // Reached only if withChanges returned normally. Without it, a value that is wrongly
            // accepted would pass the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const domain::Refusal& error) {
            EXPECT_EQ(error.kind(), domain::RefusalKind::BadRequest);
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
    // The inclusive ends of the ranges. Together with 99 users and slow mode 0 in the test above,
    // both ends of both ranges are shown to be accepted.
    model::ChannelChanges edges;
    edges.slowmode_seconds = 21600;
    edges.user_limit = 0;
    EXPECT_EQ(domain::withChanges(channel, edges).slowmode_seconds, 21600);
}

// The same names the client's channel-name field writes while it is typed (client/admin/channelName.ts).
TEST(ModerationRules, ChannelNameTurnsRunsOfSpacesIntoOneDash) {
    // A run of whitespace becomes one dash, and none if a dash already stands before it: "a--  b"
    // keeps its two typed dashes and gains no third. A dash after the space does not absorb it, so
    // "a -b" gives "a--b". Whitespace includes the no-break space, the ideographic space and the
    // em space, and a mixed run of the last two still gives one dash. An em dash is ordinary text
    // and stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"allgemein", "allgemein"},
        {"Neue Ideen", "Neue-Ideen"},
        {"  rund   um\t die Uhr  ", "rund-um-die-Uhr"},
        // Typed one key at a time: the second space meets the "-" the first one became.
        {"a- ", "a-"},
        {"a-  b", "a-b"},
        {"a--  b", "a--b"},
        {"schon-gut", "schon-gut"},
        {"a -b", "a--b"},
        {"geschützter\xC2\xA0Raum", "geschützter-Raum"},
        {"breit\xE3\x80\x80\xE2\x80\x83gesetzt", "breit-gesetzt"},
        {"\xE2\x80\x94Strich", "\xE2\x80\x94Strich"},
    };
    for (const auto& [typed, stored] : cases) EXPECT_EQ(domain::channelName(typed), stored) << typed;
    model::Channel channel{"c1", "s1", "allgemein", model::ChannelType::Text};
    model::ChannelChanges renamed;
    renamed.name = "Neue  Ideen";
    EXPECT_EQ(domain::withChanges(channel, renamed).name, "Neue-Ideen");
}
