/*
 * Turns a member's standing into permission bits, first for the server and then for one channel.
 * The channel step starts from the server's result and applies overwrites in two passes, the
 * everyone role before the other roles.
 */
#include "domain/Permissions.hpp"

#include <algorithm>

namespace kestrun::domain {

std::int64_t serverPermissions(const model::MemberStanding& standing) {
    if (!standing.member) return 0;
    if (standing.owner) return permission::ALL;
    std::int64_t bits = 0;
    for (const auto& role : standing.roles) bits |= role.permissions;
    if (has(bits, permission::ADMINISTRATOR)) return permission::ALL;
    // Drops stored bits that no known permission uses.
    return bits & permission::ALL;
}

std::int64_t channelPermissions(const model::MemberStanding& standing,
                                const std::vector<model::PermissionOverwrite>& overwrites) {
    std::int64_t bits = serverPermissions(standing);
    if (bits == permission::ALL && (standing.owner || has(bits, permission::ADMINISTRATOR))) return bits;
    auto roleOf = [&](const model::PermissionOverwrite& overwrite) {
        return std::find_if(standing.roles.begin(), standing.roles.end(),
                            [&](const model::Role& role) { return role.id == overwrite.role_id; });
    };
    // 511 without 128 is 383, the bits an overwrite can change.
    constexpr std::int64_t kChannelBits = permission::ALL & ~permission::ADMINISTRATOR;
    for (const auto& overwrite : overwrites) {
        auto role = roleOf(overwrite);
        // An overwrite for a role the member lacks is skipped, so a non-member, who has no roles,
        // stays at 0.
        if (role == standing.roles.end() || !role->isEveryone()) continue;
        bits &= ~(overwrite.deny & kChannelBits);
        bits |= overwrite.allow & kChannelBits;
    }
    // Collected first, so the order of the overwrites does not matter: if one role denies 1 and
    // another allows 1, the bit is removed and then added again.
    std::int64_t deny = 0, allow = 0;
    for (const auto& overwrite : overwrites) {
        auto role = roleOf(overwrite);
        if (role == standing.roles.end() || role->isEveryone()) continue;
        deny |= overwrite.deny;
        allow |= overwrite.allow;
    }
    bits &= ~(deny & kChannelBits);
    bits |= allow & kChannelBits;
    return bits;
}

}  // namespace kestrun::domain
