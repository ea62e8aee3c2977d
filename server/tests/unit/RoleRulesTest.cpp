#include <gtest/gtest.h>

#include <functional>

#include "domain/ChannelSight.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/RoleRules.hpp"

using namespace kestrun;
using namespace kestrun::domain::permission;

namespace {

model::Role role(const std::string& id, int position, std::int64_t bits = 0) {
    model::Role made;
    made.id = id;
    made.name = id == "e" ? "everyone" : "Rolle " + id;
    made.position = position;
    made.permissions = bits;
    return made;
}

model::MemberStanding member(std::vector<model::Role> roles, bool owner = false) {
    roles.push_back(role("e", 0, SEE_CHANNELS | SEND_MESSAGES));
    return {true, owner, std::move(roles)};
}

// The German text of the refusal `act` throws, or "" when it throws none.
template <class Act>
std::string refusalOf(Act act) {
    try {
        act();
    } catch (const domain::Refusal& refusal) {
        return refusal.what();
    }
    return "";
}

}  // namespace

TEST(RoleRules, NamesColoursBitsAndIconsAreChecked) {
    EXPECT_EQ(domain::roleName("  Moderatoren "), "Moderatoren");
    EXPECT_EQ(domain::roleColor("#A1b2C3"), "#A1b2C3");
    EXPECT_EQ(domain::roleBits(ALL), ALL);
    EXPECT_EQ(domain::roleIcon(std::string("🛡️")), "🛡️");
    EXPECT_EQ(domain::roleIcon(std::nullopt), std::nullopt);
    EXPECT_EQ(domain::roleIcon(std::string(" ")), std::nullopt);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* refusal;
    };
    const Case cases[] = {
        {"blank name", [] { domain::roleName("   "); }, "Bitte gib einen Rollennamen ein."},
        {"long name", [] { domain::roleName(std::string(101, 'x')); },
         "Der Rollenname darf höchstens 100 Zeichen lang sein."},
        {"reserved name", [] { domain::roleName("everyone"); },
         "Der Name „everyone“ gehört der Rolle aller Mitglieder. Bitte wähle einen anderen Namen."},
        {"colour without #", [] { domain::roleColor("99aab5"); },
         "Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5."},
        {"short colour", [] { domain::roleColor("#fff"); },
         "Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5."},
        {"colour with a non-hex digit", [] { domain::roleColor("#99aab g"); },
         "Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5."},
        {"unknown bit", [] { domain::roleBits(512); },
         "Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511)."},
        {"negative bits", [] { domain::roleBits(-1); },
         "Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511)."},
        {"text icon", [] { domain::roleIcon(std::string("A")); },
         "Das Rollen-Icon muss ein einzelnes Emoji sein."},
        {"server emoji icon", [] { domain::roleIcon(std::string(":party:")); },
         "Das Rollen-Icon muss ein einzelnes Emoji sein."},
        {"two emojis", [] { domain::roleIcon(std::string("🛡️🛡️")); },
         "Das Rollen-Icon muss ein einzelnes Emoji sein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.act), c.refusal);
    }
}

TEST(RoleRules, OverwritesNeverSetABitTwiceNorAdministrator) {
    auto stored = domain::overwriteOf("r", SEE_CHANNELS, SEND_MESSAGES);
    EXPECT_EQ(stored.allow, SEE_CHANNELS);
    EXPECT_EQ(stored.deny, SEND_MESSAGES);
    EXPECT_EQ(refusalOf([] { domain::overwriteOf("r", SEND_MESSAGES | SEE_CHANNELS, SEND_MESSAGES); }),
              "Ein Recht kann nicht zugleich erlaubt und verboten sein. Bitte wähle eins davon.");
    EXPECT_EQ(refusalOf([] { domain::overwriteOf("r", 0, ADMINISTRATOR); }),
              "Administrator lässt sich nicht pro Kanal erlauben oder verbieten, nur über Rollen.");
    EXPECT_EQ(refusalOf([] { domain::overwriteOf("r", 1024, 0); }),
              "Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511).");
}

TEST(RoleRules, OnlyBitsTheActorHoldsMayChange) {
    const std::int64_t mine = SEE_CHANNELS | SEND_MESSAGES | MANAGE_ROLES;
    EXPECT_TRUE(domain::changesWithin(0, SEE_CHANNELS | MANAGE_ROLES, mine));
    EXPECT_FALSE(domain::changesWithin(0, ADMINISTRATOR, mine));
    EXPECT_FALSE(domain::changesWithin(BAN_MEMBERS, 0, mine));  // taking away a right one lacks
    // A right set by someone above stays untouched while the actor changes their own.
    EXPECT_TRUE(domain::changesWithin(BAN_MEMBERS, BAN_MEMBERS | SEND_MESSAGES, mine));
}

TEST(RoleRules, ReorderMovesOnlyRolesBelowTheActor) {
    // Positions with a gap, as deletions leave them: a 5, b 3 (the actor's), c 2, d 1.
    const std::vector<model::Role> roles = {role("a", 5), role("b", 3), role("c", 2), role("d", 1)};
    const auto actor = member({role("b", 3)});
    using Places = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(domain::rolePlaces(roles, {"a", "b", "d", "c"}, actor),
              (Places{{"a", 4}, {"b", 3}, {"d", 2}, {"c", 1}}));
    EXPECT_EQ(domain::rolePlaces(roles, {"d", "c", "b", "a"}, member({}, true)),
              (Places{{"d", 4}, {"c", 3}, {"b", 2}, {"a", 1}}));
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        const char* refusal;
    };
    const char* const kMismatch = "Die neue Reihenfolge passt nicht zu den Rollen des Servers.";
    const char* const kAbove = "Du kannst nur Rollen unterhalb deiner höchsten Rolle verschieben.";
    const Case cases[] = {
        {"a role missing", {"a", "b", "c"}, kMismatch},
        {"a role twice", {"a", "b", "c", "c"}, kMismatch},
        {"an unknown role", {"a", "b", "c", "x"}, kMismatch},
        {"the everyone role listed", {"a", "b", "c", "d", "e"}, kMismatch},
        {"own role lowered", {"a", "c", "b", "d"}, kAbove},
        {"a higher role lowered", {"b", "a", "c", "d"}, kAbove},
        {"a lower role raised above the actor", {"a", "d", "b", "c"}, kAbove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf([&] { domain::rolePlaces(roles, c.ids, actor); }), c.refusal);
    }
}

TEST(ChannelSight, ReportsWhoGainedAndWhoLostEachChannel) {
    model::Channel open{"open", "s", "offen"}, hidden{"hidden", "s", "geheim"};
    const model::Role team = role("t", 1, SEE_CHANNELS);
    // The hidden channel denies the everyone role sight and allows it to the team role.
    const domain::OverwritesByChannel overwrites = {
        {"hidden", {{"e", 0, SEE_CHANNELS}, {"t", SEE_CHANNELS, 0}}}};
    const domain::Standings before = {
        {"owner", member({}, true)}, {"ann", member({team})}, {"bob", member({})}};
    const domain::Standings after = {
        {"owner", member({}, true)}, {"ann", member({})}, {"bob", member({team})}};
    auto changes = domain::sightChanges({open, hidden}, overwrites, before, overwrites, after);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].channel.id, "hidden");
    EXPECT_EQ(changes[0].gained, std::vector<std::string>{"bob"});
    EXPECT_EQ(changes[0].lost, std::vector<std::string>{"ann"});

    // Lifting the deny on the everyone role shows the channel to everyone who lacked it.
    const domain::OverwritesByChannel lifted = {{"hidden", {{"t", SEE_CHANNELS, 0}}}};
    changes = domain::sightChanges({open, hidden}, overwrites, after, lifted, after);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].gained, std::vector<std::string>{"ann"});
    EXPECT_TRUE(changes[0].lost.empty());
    EXPECT_TRUE(domain::sightChanges({open, hidden}, overwrites, after, overwrites, after).empty());
}
