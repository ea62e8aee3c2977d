/*
 * Manages a server's roles, who holds them and how channels override them. A change is checked in
 * full, then written; after that the server's cached permissions are dropped, the change is
 * published and, except for roles taken by reaction, recorded for audit. Where a change can alter
 * who sees a channel, the old state is read before the write and compared with the new one.
 * Position decides which roles and members an actor may touch, and changesWithin decides which
 * permission bits they may move. Failed checks throw, except that setThroughReaction answers
 * false.
 */
#include "domain/RoleService.hpp"

#include <boost/json/array.hpp>

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/ChannelSight.hpp"
#include "domain/Crypto.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Ranks.hpp"
#include "domain/Refusal.hpp"
#include "domain/RoleRules.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const char* const kRoleNotFound = "Rolle nicht gefunden.";
const char* const kRoleAbove = "Du kannst nur Rollen unterhalb deiner höchsten Rolle bearbeiten.";
const char* const kBitsAbove =
    "Du kannst keine Berechtigungen vergeben oder entziehen, die du selbst nicht hast.";

// Takes the list by value because it empties it: channel and member lists are moved into the
// events. Callers pass a temporary.
void publishSight(ChangeSink& changes, std::vector<SightChange> sight) {
    for (auto& change : sight) {
        changes.publish(model::change::ChannelSightChanged{std::move(change.channel),
                                                           std::move(change.gained), std::move(change.lost)});
    }
}

}  // namespace

RoleService::RoleService(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                         ChangeSink& changes)
    : access_(access),
      permissions_(permissions),
      changes_(changes),
      channels_(database),
      memberships_(database),
      roles_(database),
      audit_(database) {}

// A role of another server is treated as not existing. Without this check, rights in one server
// would reach roles of another, since roles are looked up by id alone.
model::Role RoleService::requireRole(const std::string& serverId, const std::string& roleId) {
    auto role = roles_.role(roleId);
    if (!role || role->server_id != serverId) throw Refusal(RefusalKind::NotFound, kRoleNotFound);
    return *role;
}

// Must run after the write, with `before` read ahead of it: the new standings are fetched here,
// and the difference between the two is what gets announced.
void RoleService::announceRoleChange(const std::string& serverId, const Standings& before) {
    // Dropped before the first event, so that whoever looks up permissions on hearing it does not
    // get the old ones from the cache.
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MembersChanged{serverId});
    OverwritesByChannel overwrites = channels_.overwritesOfServer(serverId);
    // The same overwrites stand on both sides, so the comparison shows what the changed standings
    // alone do to channel sight. setOverwrite() does the reverse.
    publishSight(changes_, sightChanges(channels_.channels(serverId), overwrites, before, overwrites,
                                        memberships_.standings(serverId)));
}

model::Role RoleService::create(const std::string& serverId, const std::string& actorId,
                                const RoleDraft& draft) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, permission::MANAGE_ROLES);
    model::Role role;
    role.id = newUuid();
    role.server_id = serverId;
    // A missing name becomes a blank one, which roleName refuses, so a name is required here
    // although the draft makes it optional.
    role.name = roleName(draft.name.value_or(""));
    role.color = roleColor(draft.color.value_or(role.color));
    role.permissions = roleBits(draft.permissions.value_or(0));
    role.hoist = draft.hoist.value_or(false);
    role.mentionable = draft.mentionable.value_or(false);
    // The icon is an optional within an optional: unset and set to null both mean no icon for a
    // new role.
    role.icon = roleIcon(draft.icon.value_or(std::nullopt));
    // A new role counts as going from 0 to its bits, so the actor must hold each bit they put in.
    if (!changesWithin(0, role.permissions, serverPermissions(actor)))
        throw Refusal(RefusalKind::Forbidden, kBitsAbove);
    model::Role created = roles_.createAboveEveryone(role);
    // Nobody holds the new role yet; only the others' positions moved.
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MembersChanged{serverId});
    audit_.record(serverId, actorId, model::AuditAction::RoleCreated,
                  {{"roleId", created.id}, {"name", created.name}});
    return created;
}

model::Role RoleService::update(const std::string& serverId, const std::string& roleId,
                                const std::string& actorId, const RoleDraft& draft) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, permission::MANAGE_ROLES);
    model::Role role = requireRole(serverId, roleId);
    std::int64_t actorBits = serverPermissions(actor);
    // Works on a copy, so `role` keeps the old bits for the comparison below and fields the draft
    // leaves out stay unchanged.
    model::Role changed = role;
    if (role.isEveryone()) {
        // Rank is replaced by ADMINISTRATOR for the everyone role: with ranks alone, anyone
        // managing roles from a position above 0 could change what all members may do.
        if (!has(actorBits, permission::ADMINISTRATOR))
            throw Refusal(RefusalKind::Forbidden,
                          "Die everyone-Rolle können nur der Besitzer und Administratoren ändern.");
        // The unchanged name is let through, so a client can send the full role back. It is not
        // copied into `changed`, and roleName is not asked, as it refuses "everyone".
        if (draft.name && trim(*draft.name) != role.name)
            throw Refusal(RefusalKind::BadRequest, "Die everyone-Rolle lässt sich nicht umbenennen.");
    } else {
        if (!ranksAbove(actor, role)) throw Refusal(RefusalKind::Forbidden, kRoleAbove);
        if (draft.name) changed.name = roleName(*draft.name);
    }
    if (draft.color) changed.color = roleColor(*draft.color);
    if (draft.permissions) changed.permissions = roleBits(*draft.permissions);
    if (draft.hoist) changed.hoist = *draft.hoist;
    if (draft.mentionable) changed.mentionable = *draft.mentionable;
    // Here the outer optional matters: unset keeps the icon, while a set null or blank text
    // removes it.
    if (draft.icon) changed.icon = roleIcon(*draft.icon);
    // Only bits that differ count. Going from 0b0110 to 0b0011 changes 0b0101; an actor holding
    // just 0b0001 lacks 0b0100 and is refused. Bits the actor lacks may stay in the role as long
    // as they are not touched.
    if (!changesWithin(role.permissions, changed.permissions, actorBits))
        throw Refusal(RefusalKind::Forbidden, kBitsAbove);
    Standings before = memberships_.standings(serverId);
    roles_.update(changed);
    announceRoleChange(serverId, before);
    audit_.record(serverId, actorId, model::AuditAction::RoleUpdated,
                  {{"roleId", changed.id}, {"name", changed.name}});
    return changed;
}

void RoleService::remove(const std::string& serverId, const std::string& roleId, const std::string& actorId) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, permission::MANAGE_ROLES);
    model::Role role = requireRole(serverId, roleId);
    if (role.isEveryone())
        throw Refusal(RefusalKind::BadRequest,
                      "Die everyone-Rolle gehört zu jedem Server und kann nicht gelöscht werden.");
    if (!ranksAbove(actor, role)) throw Refusal(RefusalKind::Forbidden, kRoleAbove);
    // Read while the role still exists; after the removal nobody could tell which members lost
    // sight of a channel through it.
    Standings before = memberships_.standings(serverId);
    roles_.remove(roleId);
    announceRoleChange(serverId, before);
    // Uses the copy loaded at the start, since the role can no longer be looked up by now.
    audit_.record(serverId, actorId, model::AuditAction::RoleDeleted,
                  {{"roleId", role.id}, {"name", role.name}});
}

void RoleService::reorder(const std::string& serverId, const std::string& actorId,
                          const std::vector<std::string>& roleIds) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, permission::MANAGE_ROLES);
    std::vector<model::Role> roles;
    for (auto& role : roles_.roles(serverId)) {
        // rolePlaces expects the list without the everyone role and refuses ids that do not match
        // it exactly, so this role must be left out on both sides.
        if (!role.isEveryone()) roles.push_back(std::move(role));
    }
    // rolePlaces throws before `place` is called, so a refused order leaves all positions as they
    // were. With three roles, the ids in the order given get positions 3, 2 and 1.
    roles_.place(rolePlaces(roles, roleIds, actor));
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MembersChanged{serverId});
    boost::json::array order;
    for (const auto& id : roleIds) order.push_back(boost::json::string(id));
    audit_.record(serverId, actorId, model::AuditAction::RolesReordered, {{"roleIds", std::move(order)}});
}

std::vector<model::Role> RoleService::memberRoles(const std::string& serverId, const std::string& targetId,
                                                  const std::string& actorId) {
    access_.requireMember(serverId, actorId);
    // Any member may look, without MANAGE_ROLES. The target is checked separately so that a
    // stranger's id gives "not found" and not an empty list.
    if (!permissions_.of(serverId)->standing(targetId).member)
        throw Refusal(RefusalKind::NotFound, refusal_text::kMemberNotFound);
    return roles_.memberRoles(serverId, targetId);
}

// The checks that give() and take() share. It returns the actor's standing and the role so that
// they need not be loaded twice; nothing is written here.
std::pair<model::MemberStanding, model::Role> RoleService::checkMemberRoleChange(const std::string& serverId,
                                                                                 const std::string& targetId,
                                                                                 const std::string& roleId,
                                                                                 const std::string& actorId) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, permission::MANAGE_ROLES);
    model::Role role = requireRole(serverId, roleId);
    const model::MemberStanding target = permissions_.of(serverId)->standing(targetId);
    if (!target.member) throw Refusal(RefusalKind::NotFound, refusal_text::kMemberNotFound);
    if (role.isEveryone())
        throw Refusal(RefusalKind::BadRequest,
                      "Die everyone-Rolle hat jedes Mitglied; sie lässt sich weder geben noch nehmen.");
    // The owner may change their own roles; nobody else changes the owner's.
    bool ownerOnSelf = actor.owner && targetId == actorId;
    if (target.owner && !ownerOnSelf)
        throw Refusal(RefusalKind::Forbidden, "Die Rollen des Besitzers kann niemand sonst ändern.");
    // Ranks must differ strictly: two members whose highest role is at position 5 cannot change
    // each other's roles, and except for the owner nobody can change their own.
    if (!ownerOnSelf && !outranks(actor, target))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst nur Rollen von Mitgliedern unterhalb deiner höchsten Rolle ändern.");
    if (!ranksAbove(actor, role)) throw Refusal(RefusalKind::Forbidden, kRoleAbove);
    return {std::move(actor), std::move(role)};
}

void RoleService::give(const std::string& serverId, const std::string& targetId, const std::string& roleId,
                       const std::string& actorId) {
    auto [actor, role] = checkMemberRoleChange(serverId, targetId, roleId, actorId);
    // Rank alone is not enough: a role below the actor may still hold a bit they lack, and giving
    // it, even to an ally, would pass on a right they do not have.
    if (!changesWithin(0, role.permissions, serverPermissions(actor)))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst keine Rolle vergeben, die Rechte hat, die dir fehlen.");
    Standings before = memberships_.standings(serverId);
    // When the store reports that nothing changed, the call ends quietly, with no event and no
    // audit entry.
    if (!roles_.give(serverId, targetId, roleId)) return;
    announceRoleChange(serverId, before);
    audit_.record(serverId, actorId, model::AuditAction::MemberRoleAdded,
                  {{"userId", targetId}, {"roleId", role.id}, {"name", role.name}});
}

void RoleService::take(const std::string& serverId, const std::string& targetId, const std::string& roleId,
                       const std::string& actorId) {
    // Only the role is needed from the pair, for the audit entry.
    model::Role role = checkMemberRoleChange(serverId, targetId, roleId, actorId).second;
    Standings before = memberships_.standings(serverId);
    if (!roles_.take(serverId, targetId, roleId)) return;
    announceRoleChange(serverId, before);
    audit_.record(serverId, actorId, model::AuditAction::MemberRoleRemoved,
                  {{"userId", targetId}, {"roleId", role.id}, {"name", role.name}});
}

// Acts for the granter without anyone asking directly, so each obstacle yields false and no
// refusal. Returns true only if the member's roles really changed.
bool RoleService::setThroughReaction(const std::string& serverId, const std::string& memberId,
                                     const std::string& roleId, const std::string& granterId, bool held) {
    // Both standings come from this one snapshot, so granter and member are judged by the same
    // state of the server.
    auto snapshot = permissions_.of(serverId);
    const model::MemberStanding granter = snapshot->standing(granterId);
    auto role = roles_.role(roleId);
    // If the granter has left the server or the role has been deleted, the reaction has no effect.
    if (!granter.member || !snapshot->standing(memberId).member || !role || role->server_id != serverId ||
        role->isEveryone())
        return false;
    // Checked against the granter's present standing, for giving and for taking alike. A granter
    // who has sunk to position 5 no longer moves a role at 5, and one who has lost a bit of the
    // role no longer moves it either.
    if (!ranksAbove(granter, *role) || !changesWithin(0, role->permissions, serverPermissions(granter)))
        return false;
    Standings before = memberships_.standings(serverId);
    bool changed = held ? roles_.give(serverId, memberId, roleId) : roles_.take(serverId, memberId, roleId);
    if (changed) announceRoleChange(serverId, before);
    return changed;
}

std::vector<model::PermissionOverwrite> RoleService::overwrites(const std::string& channelId,
                                                                const std::string& actorId) {
    access_.requireChannelRight(channelId, actorId, permission::MANAGE_ROLES);
    return channels_.overwrites(channelId);
}

void RoleService::setOverwrite(const std::string& channelId, const std::string& roleId,
                               const std::string& actorId, std::int64_t allow, std::int64_t deny) {
    ChannelAccess access = access_.requireChannelRight(channelId, actorId, permission::MANAGE_ROLES);
    // A reference into `access`, so `access.channel` must not be moved from while this function
    // still uses it; that is why the channel is copied for the comparison below.
    const std::string& serverId = access.channel.server_id;
    model::Role role = requireRole(serverId, roleId);
    model::PermissionOverwrite wanted = overwriteOf(roleId, allow, deny);
    if (!ranksAbove(access.standing, role)) throw Refusal(RefusalKind::Forbidden, kRoleAbove);
    std::vector<model::PermissionOverwrite> before = channels_.overwrites(channelId);
    // Without an overwrite for this role, the comparison starts from 0 allowed and 0 denied.
    model::PermissionOverwrite held{roleId, 0, 0};
    for (const auto& overwrite : before) {
        if (overwrite.role_id == roleId) held = overwrite;
    }
    // Measured against the actor's bits in this channel, not those of the server, and separately
    // for each side. Moving bit 0b01 from allow to deny changes it in both, so the actor must hold
    // it; bits set by others may stay if they are sent back unchanged.
    if (!changesWithin(held.allow, wanted.allow, access.bits) ||
        !changesWithin(held.deny, wanted.deny, access.bits))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst nur Rechte erlauben oder verbieten, die du in diesem Kanal selbst hast.");
    roles_.setOverwrite(channelId, wanted);
    permissions_.invalidate(serverId);
    Standings standings = memberships_.standings(serverId);
    // The standings are the same on both sides and only this channel's overwrites differ. `before`
    // was read ahead of the write, while the new ones are read from the store here.
    publishSight(changes_, sightChanges({access.channel}, {{channelId, before}}, standings,
                                        {{channelId, channels_.overwrites(channelId)}}, standings));
    audit_.record(serverId, actorId, model::AuditAction::ChannelPermissionsUpdated,
                  {{"channelId", channelId},
                   {"channelName", access.channel.name},
                   {"roleId", role.id},
                   {"roleName", role.name},
                   {"allow", wanted.allow},
                   {"deny", wanted.deny}});
}

}  // namespace kestrun::domain
