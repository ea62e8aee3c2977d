#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::domain {

constexpr std::size_t kMaxRoleNameLength = 100;

// Each check throws a Refusal with a German text when the value is not acceptable.

// Trimmed, not blank, at most 100 characters, and not "everyone", which names the role every member holds.
std::string roleName(const std::string& text);
// "#" followed by six hexadecimal digits, kept as written.
std::string roleColor(const std::string& text);
// Only the known permission bits.
std::int64_t roleBits(std::int64_t bits);
// One emoji, or none for null or a blank text.
std::optional<std::string> roleIcon(const std::optional<std::string>& text);
// Known bits only, never one bit both allowed and denied, and never ADMINISTRATOR, which a channel cannot
// grant or withhold.
model::PermissionOverwrite overwriteOf(const std::string& roleId, std::int64_t allow, std::int64_t deny);

// Whether every bit that differs between `before` and `after` is one the actor holds: nobody grants or
// takes away a right they lack themselves, while rights set by someone above stay as they are.
inline bool changesWithin(std::int64_t before, std::int64_t after, std::int64_t actorBits) {
    return ((before ^ after) & ~actorBits) == 0;
}

// The positions the server's roles take when ordered as `wantedIds` (highest first, the everyone role left
// out): the first gets the number of roles, the last 1. `roles` are all the server's roles other than the
// everyone role. Refuses a list that is not exactly these roles, and one that moves a role at or above the
// actor's highest role, or puts a role of theirs below one they may move.
std::vector<std::pair<std::string, int>> rolePlaces(const std::vector<model::Role>& roles,
                                                    const std::vector<std::string>& wantedIds,
                                                    const model::MemberStanding& actor);

}  // namespace kestrun::domain
