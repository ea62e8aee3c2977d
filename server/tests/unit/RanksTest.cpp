#include <gtest/gtest.h>

#include "domain/Ranks.hpp"

using namespace kestrun;

namespace {

model::Role role(const std::string& name, int position) {
    model::Role made;
    made.name = name;
    made.position = position;
    return made;
}

model::MemberStanding member(std::vector<model::Role> roles, bool owner = false) {
    roles.push_back(role("everyone", 0));
    return {true, owner, std::move(roles)};
}

}  // namespace

TEST(Ranks, MembersActOnlyBelowTheirHighestRoleAndNobodyOnTheOwner) {
    const auto owner = member({}, true);
    const auto admin = member({role("Admin", 5), role("Helfer", 2)});
    const auto mod = member({role("Moderator", 3)});
    const auto peer = member({role("Moderator", 3)});
    const auto plain = member({});
    struct Case {
        const char* what;
        const model::MemberStanding& actor;
        const model::MemberStanding& target;
        bool allowed;
    };
    const Case cases[] = {
        {"owner on admin", owner, admin, true},  {"owner on plain", owner, plain, true},
        {"admin on owner", admin, owner, false}, {"admin on mod", admin, mod, true},
        {"mod on admin", mod, admin, false},     {"mod on equal mod", mod, peer, false},
        {"mod on plain", mod, plain, true},      {"plain on plain", plain, plain, false},
        {"owner on owner", owner, owner, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(domain::outranks(c.actor, c.target), c.allowed);
    }
}

TEST(Ranks, RolesAreManagedOnlyFromAbove) {
    const auto mod = member({role("Moderator", 3)});
    EXPECT_TRUE(domain::ranksAbove(mod, role("Helfer", 2)));
    EXPECT_FALSE(domain::ranksAbove(mod, role("Moderator", 3)));
    EXPECT_FALSE(domain::ranksAbove(mod, role("Admin", 5)));
    EXPECT_TRUE(domain::ranksAbove(member({}, true), role("Admin", 99)));
    EXPECT_EQ(domain::rankOf(member({})), 0);  // the everyone role counts as nothing
}
