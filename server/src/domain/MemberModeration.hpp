#pragma once

#include <optional>
#include <string>

#include "domain/AuditTrail.hpp"
#include "domain/LookAlikeNames.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class PermissionCache;

constexpr std::size_t kMaxNicknameLength = 32;
constexpr std::size_t kMaxBanReasonLength = 512;

// The nickname to store: trimmed, none when blank; refuses more than 32 characters and control characters.
std::optional<std::string> normalizeNickname(const std::string& text);

// Removing members from a server, timeouts, bans, and members' own names there. Nobody acts on the owner or
// on themselves this way (leaving is its own request), and a member acts only on members strictly below
// their own highest role (domain/Ranks.hpp). Every change is announced to the change sink and every
// moderator's action written to the audit trail.
class MemberModeration {
  public:
    MemberModeration(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                     ChangeSink& changes);

    // Owner, KICK_MEMBERS or ADMINISTRATOR.
    void kick(const std::string& serverId, const std::string& actorId, const std::string& targetId);
    // Owner, BAN_MEMBERS or ADMINISTRATOR. The user need not be a member any more.
    void ban(const std::string& serverId, const std::string& actorId, const std::string& targetId,
             const std::string& reason);
    // Owner, KICK_MEMBERS or ADMINISTRATOR. `minutes` 0 lifts the timeout, else 1..40320 (28 days).
    void timeout(const std::string& serverId, const std::string& actorId, const std::string& targetId,
                 std::int64_t minutes);
    // Owner, BAN_MEMBERS or ADMINISTRATOR.
    std::vector<model::Ban> bans(const std::string& serverId, const std::string& actorId);
    void unban(const std::string& serverId, const std::string& actorId, const std::string& targetId);
    void setNickname(const std::string& serverId, const std::string& userId, const std::string& nickname);

  private:
    // Refuses an actor who is no member or lacks the right, acting on oneself or the owner, and acting on
    // someone not strictly below the actor's highest role.
    // `ownerText` and `selfText` say what was refused in the words of the action.
    void checkAction(const std::string& serverId, const std::string& actorId, const std::string& targetId,
                     std::int64_t right, const char* ownerText, const char* selfText);
    std::string nameOf(const std::string& userId);

    AccessGuard& access_;
    PermissionCache& permissions_;
    ChangeSink& changes_;
    store::Database& database_;
    LookAlikeNames lookAlikes_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
