#pragma once

#include <string>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "model/Community.hpp"
#include "model/MemberStanding.hpp"
#include "model/ServerAutomation.hpp"
#include "model/User.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class ChatService;
class RoleService;

// Roles that members take by reacting: an emoji on a message bound to a role. Setting bindings up takes
// MANAGE_ROLES and the rank rules of roles: nobody binds a role at or above their own highest role, or one
// with rights they lack. The binding acts in its maker's name: once the maker no longer ranks above the
// role, reacting gives nothing.
class ReactionRoles {
  public:
    static constexpr std::size_t kMaxPairs = 20;

    ReactionRoles(store::Database& database, AccessGuard& access, ChangeSink& changes, ChatService& chat,
                  RoleService& roles);

    std::vector<model::ReactionRole> list(const std::string& userId, const std::string& serverId);
    void bind(const std::string& userId, const std::string& serverId, const std::string& channelId,
              const std::string& messageId, const std::string& emoji, const std::string& roleId);
    // Posts `content` into the channel as the user, reacts with each pair's emoji and binds the pairs.
    void post(const model::User& user, const std::string& serverId, const std::string& channelId,
              const std::string& content, const std::vector<model::ReactionRolePair>& pairs);
    void remove(const std::string& userId, const std::string& serverId, const std::string& bindingId);

    // After a member's reaction came or went: gives or takes the role bound to it, if any.
    void reacted(const std::string& serverId, const std::string& messageId, const std::string& emoji,
                 const std::string& userId, bool nowReacting);

  private:
    model::MemberStanding requireManager(const std::string& userId, const std::string& serverId);
    // A text channel of the server that the user sees.
    model::Channel requireChannel(const std::string& userId, const std::string& serverId,
                                  const std::string& channelId);
    // A role of the server that the actor may hand out.
    model::Role requireBindableRole(const model::MemberStanding& actor, const std::string& serverId,
                                    const std::string& roleId);
    model::ReactionRole binding(const std::string& serverId, const model::Channel& channel,
                                const std::string& messageId, const std::string& emoji,
                                const model::Role& role, const std::string& creatorId);

    AccessGuard& access_;
    ChangeSink& changes_;
    ChatService& chat_;
    RoleService& roleService_;
    store::Database& database_;
    AuditTrail audit_;
};

// A reaction emoji as typed: trimmed; refuses anything but one emoji or ":" name ":".
std::string checkedReactionEmoji(const std::string& emoji);

}  // namespace kestrun::domain
