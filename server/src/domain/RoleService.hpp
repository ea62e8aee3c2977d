#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class PermissionCache;

// A role as a member asks for it to be made or stored; what is left empty stays as it is (or takes its
// default when the role is made). The position is not part of it: roles move only through the order of the
// whole list.
struct RoleDraft {
    std::optional<std::string> name;
    std::optional<std::string> color;
    std::optional<std::int64_t> permissions;
    std::optional<bool> hoist;
    std::optional<bool> mentionable;
    std::optional<std::optional<std::string>> icon;  // a null icon takes it away
};

// Roles, who holds them, and the roles' overwrites in channels. Managing roles takes MANAGE_ROLES (the owner
// and administrators hold every right), and the rank rules hold throughout: a member acts only on roles below
// their own highest role and on members below them, never on the owner, and never hands out a right they
// lack. The everyone role keeps its name, its place and its existence; only the owner and administrators
// change its bits. Every change renews the server's rights snapshot, is announced to the change sink and
// written to the audit log.
class RoleService {
  public:
    RoleService(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                ChangeSink& changes);

    // The new role goes directly above the everyone role, so its maker still ranks above it.
    model::Role create(const std::string& serverId, const std::string& actorId, const RoleDraft& draft);
    model::Role update(const std::string& serverId, const std::string& roleId, const std::string& actorId,
                       const RoleDraft& draft);
    void remove(const std::string& serverId, const std::string& roleId, const std::string& actorId);
    // `roleIds`: all roles but the everyone role, highest first.
    void reorder(const std::string& serverId, const std::string& actorId,
                 const std::vector<std::string>& roleIds);

    // Any member may read another member's roles (the everyone role left out).
    std::vector<model::Role> memberRoles(const std::string& serverId, const std::string& targetId,
                                         const std::string& actorId);
    void give(const std::string& serverId, const std::string& targetId, const std::string& roleId,
              const std::string& actorId);
    void take(const std::string& serverId, const std::string& targetId, const std::string& roleId,
              const std::string& actorId);

    // A role held through a reaction: the member holds it while `held`. The binding's maker `granterId`
    // stands in for the member: nothing happens unless the maker is still a member who ranks above the role
    // and holds every right it carries. Answers whether the member's roles changed.
    bool setThroughReaction(const std::string& serverId, const std::string& memberId,
                            const std::string& roleId, const std::string& granterId, bool held);

    // Reading and setting overwrites takes MANAGE_ROLES in the channel, which the actor must see.
    std::vector<model::PermissionOverwrite> overwrites(const std::string& channelId,
                                                       const std::string& actorId);
    void setOverwrite(const std::string& channelId, const std::string& roleId, const std::string& actorId,
                      std::int64_t allow, std::int64_t deny);

  private:
    model::Role requireRole(const std::string& serverId, const std::string& roleId);
    // The actor and the role, once the actor may change the target's roles and this role.
    std::pair<model::MemberStanding, model::Role> checkMemberRoleChange(const std::string& serverId,
                                                                        const std::string& targetId,
                                                                        const std::string& roleId,
                                                                        const std::string& actorId);
    // After roles or member roles changed: renews the snapshot, tells the members and those whose view of a
    // channel changed. `before` are the standings from before the change.
    void announceRoleChange(const std::string& serverId,
                            const std::vector<std::pair<std::string, model::MemberStanding>>& before);

    AccessGuard& access_;
    PermissionCache& permissions_;
    ChangeSink& changes_;
    store::Database& database_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
