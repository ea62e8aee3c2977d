#pragma once

#include <limits>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::domain {

// Who may act on whom in a server. Members rank by their highest role (the larger `position` is higher;
// the everyone role counts as 0); the owner ranks above everyone. A member acts only on members and roles
// strictly below their own highest role, nobody acts on the owner, and the owner acts on everyone else.

inline constexpr int kOwnerRank = std::numeric_limits<int>::max();

// The position of the member's highest role, or the owner's rank.
inline int rankOf(const model::MemberStanding& standing) {
    if (standing.owner) return kOwnerRank;
    int highest = 0;
    for (const model::Role& role : standing.roles) {
        if (!role.isEveryone() && role.position > highest) highest = role.position;
    }
    return highest;
}

// Whether `actor` may moderate `target` or change their roles.
inline bool outranks(const model::MemberStanding& actor, const model::MemberStanding& target) {
    if (target.owner) return false;
    return rankOf(actor) > rankOf(target);
}

// Whether `actor` may give, take, edit, move or delete `role`.
inline bool ranksAbove(const model::MemberStanding& actor, const model::Role& role) {
    return rankOf(actor) > role.position;
}

}  // namespace kestrun::domain
