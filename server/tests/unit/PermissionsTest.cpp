#include <gtest/gtest.h>

#include "domain/Permissions.hpp"

using namespace kestrun;
using namespace kestrun::domain::permission;
using model::MemberStanding;

namespace {

model::Role role(const std::string& id, const std::string& name, std::int64_t bits) {
    model::Role r;
    r.id = id;
    r.name = name;
    r.permissions = bits;
    return r;
}

const model::Role kEveryone = role("e", "everyone", SEE_CHANNELS | SEND_MESSAGES);
const model::Role kModerator = role("m", "Moderator", SEE_CHANNELS | SEND_MESSAGES | MANAGE_MESSAGES);
const model::Role kAdmin = role("a", "Admin", ADMINISTRATOR);
const model::Role kMuted = role("x", "Stumm", 0);

}  // namespace

TEST(Permissions, ResolveInServersAndChannels) {
    struct Case {
        const char* name;
        MemberStanding standing;
        std::vector<model::PermissionOverwrite> overwrites;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"not a member", {false, false, {kEveryone}}, {}, 0},
        {"owner without roles", {true, true, {}}, {}, ALL},
        {"owner despite a deny", {true, true, {kEveryone}}, {{"e", 0, SEE_CHANNELS | SEND_MESSAGES}}, ALL},
        {"everyone only", {true, false, {kEveryone}}, {}, SEE_CHANNELS | SEND_MESSAGES},
        {"union of roles",
         {true, false, {kEveryone, kModerator}},
         {},
         SEE_CHANNELS | SEND_MESSAGES | MANAGE_MESSAGES},
        {"administrator has everything", {true, false, {kEveryone, kAdmin}}, {}, ALL},
        {"administrator ignores channel denies",
         {true, false, {kEveryone, kAdmin}},
         {{"e", 0, SEE_CHANNELS}, {"a", 0, ALL}},
         ALL},
        {"everyone deny hides the channel",
         {true, false, {kEveryone}},
         {{"e", 0, SEE_CHANNELS}},
         SEND_MESSAGES},
        {"role overwrite deny beats role allow",
         {true, false, {kEveryone, kModerator}},
         {{"m", 0, SEND_MESSAGES}},
         SEE_CHANNELS | MANAGE_MESSAGES},
        {"role overwrite allow beats everyone deny",
         {true, false, {kEveryone, kModerator}},
         {{"e", 0, SEE_CHANNELS | SEND_MESSAGES}, {"m", SEE_CHANNELS, 0}},
         SEE_CHANNELS | MANAGE_MESSAGES},
        {"one role's allow beats another role's deny",
         {true, false, {kEveryone, kModerator, kMuted}},
         {{"x", 0, SEND_MESSAGES}, {"m", SEND_MESSAGES, 0}},
         SEE_CHANNELS | SEND_MESSAGES | MANAGE_MESSAGES},
        {"overwrites of roles the member lacks do nothing",
         {true, false, {kEveryone}},
         {{"m", MANAGE_MESSAGES | IGNORE_VOICE_LIMIT, 0}},
         SEE_CHANNELS | SEND_MESSAGES},
        {"channel allow grants the voice limit bit",
         {true, false, {kEveryone}},
         {{"e", IGNORE_VOICE_LIMIT, 0}},
         SEE_CHANNELS | SEND_MESSAGES | IGNORE_VOICE_LIMIT},
        {"administrator cannot be granted per channel",
         {true, false, {kEveryone}},
         {{"e", ADMINISTRATOR, 0}},
         SEE_CHANNELS | SEND_MESSAGES},
        {"only the exact name marks the everyone role",
         {true, false, {kEveryone, role("f", "Everyone", SEE_CHANNELS)}},
         {{"e", 0, SEE_CHANNELS}, {"f", 0, 0}},
         SEND_MESSAGES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(domain::channelPermissions(c.standing, c.overwrites), c.expected);
    }
}

TEST(Permissions, ServerBitsIgnoreBitsOutsideTheTable) {
    MemberStanding standing{true, false, {role("r", "Seltsam", 1024 | SEE_CHANNELS)}};
    EXPECT_EQ(domain::serverPermissions(standing), SEE_CHANNELS);
}

TEST(Permissions, HasNeedsEveryBit) {
    EXPECT_TRUE(domain::has(SEE_CHANNELS | SEND_MESSAGES, SEND_MESSAGES));
    EXPECT_FALSE(domain::has(SEE_CHANNELS, SEE_CHANNELS | SEND_MESSAGES));
    EXPECT_FALSE(domain::has(0, SEE_CHANNELS));
}
