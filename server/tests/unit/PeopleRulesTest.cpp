#include <gtest/gtest.h>

#include "domain/DirectMessagePolicy.hpp"
#include "domain/ProfileRules.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun;
using model::DmPrivacy;

TEST(PeopleRules, WhoMayWriteWhom) {
    const std::string friendsOnly = "Dieser Nutzer nimmt nur Direktnachrichten von Freunden an.";
    const std::string nobody = "Dieser Nutzer nimmt keine Direktnachrichten an.";
    const std::string blockedBySender =
        "Du hast diesen Nutzer blockiert. Hebe die Blockierung auf, um ihm zu schreiben.";
    const std::string blockedByReceiver = "Du kannst diesem Nutzer keine Direktnachrichten senden.";
    struct Case {
        DmPrivacy privacy;
        bool friends;
        bool senderBlocked;
        bool receiverBlocked;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases = {
        {DmPrivacy::Everyone, false, false, false, std::nullopt},
        {DmPrivacy::Everyone, true, false, false, std::nullopt},
        {DmPrivacy::Friends, false, false, false, friendsOnly},
        {DmPrivacy::Friends, true, false, false, std::nullopt},
        {DmPrivacy::Nobody, true, false, false, nobody},
        {DmPrivacy::Nobody, false, false, false, nobody},
        // A block weighs more than any setting, friends or not, and the blocker hears why.
        {DmPrivacy::Everyone, true, true, false, blockedBySender},
        {DmPrivacy::Everyone, true, false, true, blockedByReceiver},
        {DmPrivacy::Nobody, false, true, true, blockedBySender},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        domain::DirectMessageTies ties{c.privacy, c.friends, c.senderBlocked, c.receiverBlocked};
        EXPECT_EQ(domain::directMessageRefusal(ties), c.refusal);
    }
}

TEST(PeopleRules, PrivacyTextsGoBothWays) {
    for (auto privacy : {DmPrivacy::Everyone, DmPrivacy::Friends, DmPrivacy::Nobody})
        EXPECT_EQ(domain::dmPrivacyFromText(domain::dmPrivacyText(privacy)), privacy);
    EXPECT_EQ(domain::dmPrivacyFromText("Friends"), std::nullopt);
    EXPECT_EQ(domain::dmPrivacyFromText(""), std::nullopt);
}

TEST(PeopleRules, StatusLineDurations) {
    using std::chrono::seconds;
    EXPECT_EQ(domain::statusLineDuration("30m"), seconds(1800));
    EXPECT_EQ(domain::statusLineDuration("1h"), seconds(3600));
    EXPECT_EQ(domain::statusLineDuration("4h"), seconds(4 * 3600));
    EXPECT_EQ(domain::statusLineDuration("24h"), seconds(24 * 3600));
    for (const char* other : {"never", "2h", "30M", " 1h", ""})
        EXPECT_EQ(domain::statusLineDuration(other), std::nullopt) << other;
}

TEST(PeopleRules, AProfileChangeIsBroughtIntoItsStoredForm) {
    model::ProfilePatch sent;
    sent.username = "  Anna  ";
    sent.pronouns = " sie/ihr ";
    sent.custom_status = std::optional<std::string>("   ");
    sent.custom_status_emoji = std::optional<std::string>("🍝");
    sent.activity = std::optional<std::string>(" Schach ");
    sent.accent_color = std::optional<std::string>("#A1b2C3");
    sent.active_items = {{"active_frame", std::nullopt}};
    model::ProfilePatch stored = domain::checkedProfilePatch(sent);
    EXPECT_EQ(stored.username, "Anna");
    EXPECT_EQ(stored.pronouns, "sie/ihr");
    ASSERT_TRUE(stored.custom_status);
    EXPECT_EQ(*stored.custom_status, std::nullopt);  // a blank line is no line
    EXPECT_EQ(**stored.custom_status_emoji, "🍝");
    EXPECT_EQ(**stored.activity, "Schach");
    EXPECT_EQ(**stored.accent_color, "#A1b2C3");
    EXPECT_FALSE(stored.bio);  // not sent, not touched
}

TEST(PeopleRules, LimitsCountCharactersNotBytes) {
    model::ProfilePatch sent;
    sent.bio = std::string();
    for (int i = 0; i < 190; ++i) *sent.bio += "ä";
    EXPECT_NO_THROW(domain::checkedProfilePatch(sent));
    *sent.bio += "ä";
    EXPECT_THROW(domain::checkedProfilePatch(sent), domain::Refusal);
}

TEST(PeopleRules, Colours) {
    EXPECT_TRUE(domain::isColour("#8b5cf6"));
    EXPECT_TRUE(domain::isColour("#FFFFFF"));
    for (const char* other : {"8b5cf6", "#8b5cf", "#8b5cf6a", "#gggggg", "#8b5cf6\n", ""})
        EXPECT_FALSE(domain::isColour(other)) << other;
}
