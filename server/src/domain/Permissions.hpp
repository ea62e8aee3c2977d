#pragma once

#include <cstdint>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::domain {

namespace permission {
constexpr std::int64_t SEE_CHANNELS = 1;
constexpr std::int64_t SEND_MESSAGES = 2;
constexpr std::int64_t MANAGE_MESSAGES = 4;
constexpr std::int64_t KICK_MEMBERS = 8;
constexpr std::int64_t BAN_MEMBERS = 16;
constexpr std::int64_t MANAGE_CHANNELS = 32;
constexpr std::int64_t MANAGE_ROLES = 64;
constexpr std::int64_t ADMINISTRATOR = 128;
constexpr std::int64_t IGNORE_VOICE_LIMIT = 256;
constexpr std::int64_t ALL = 511;
// What a new server's everyone role grants.
constexpr std::int64_t EVERYONE_DEFAULT = SEE_CHANNELS | SEND_MESSAGES;
}  // namespace permission

// The member's bits in the server, before any channel is considered:
// 1. not a member: nothing; 2. the owner: everything; 3. the union of the member's roles;
// 4. ADMINISTRATOR in that union: everything.
std::int64_t serverPermissions(const model::MemberStanding& standing);

// The member's bits in one channel. After the server bits (an owner or administrator keeps everything):
// 5. the everyone role's overwrite: its deny bits are removed, then its allow bits added;
// 6. the overwrites of the member's other roles together: all their deny bits are removed, then all their
//    allow bits added, so a role's allow beats another role's deny and any role beats the everyone role.
// ADMINISTRATOR cannot be granted or withheld per channel: overwrites never touch that bit.
std::int64_t channelPermissions(const model::MemberStanding& standing,
                                const std::vector<model::PermissionOverwrite>& overwrites);

inline bool has(std::int64_t bits, std::int64_t bit) { return (bits & bit) == bit; }

}  // namespace kestrun::domain
