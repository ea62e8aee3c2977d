/*
 * Binds emojis on messages to roles and turns a reaction into giving or taking the bound role.
 * Adding a binding first demands MANAGE_ROLES, then checks channel, message, emoji and role, and
 * only then writes; the standing from the first check is what the role is measured against. A
 * binding keeps its creator's id, which reacted() passes on as the granter, so the creator's rank
 * and rights are checked again when a member reacts. The bind, post and remove calls leave an
 * audit entry once their write is done.
 */
#include "domain/ReactionRoles.hpp"

#include <algorithm>

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/ChatService.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/Permissions.hpp"
#include "domain/Ranks.hpp"
#include "domain/ReactionEmoji.hpp"
#include "domain/Refusal.hpp"
#include "domain/RoleRules.hpp"
#include "domain/RoleService.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const char* const kRoleNotFound = "Rolle nicht gefunden.";
const char* const kEmojiTaken = "Dieses Emoji ist an dieser Nachricht schon mit einer Rolle verbunden.";

}  // namespace

// Callers must go on with the returned text, not their input: " :ok: " and ":ok:" both become
// ":ok:", so they count as the same emoji when pairs are compared and bindings stored.
std::string checkedReactionEmoji(const std::string& emoji) {
    std::string trimmed = trim(emoji);
    if (!acceptableReactionEmoji(trimmed))
        throw Refusal(RefusalKind::BadRequest,
                      "Als Emoji geht nur ein einzelnes Emoji oder :name: eines Server-Emojis.");
    return trimmed;
}

ReactionRoles::ReactionRoles(store::Database& database, AccessGuard& access, ChangeSink& changes,
                             ChatService& chat, RoleService& roles)
    : access_(access),
      changes_(changes),
      chat_(chat),
      roleService_(roles),
      bindings_(database),
      messages_(database),
      reactions_(database),
      roles_(database),
      audit_(database) {}

model::MemberStanding ReactionRoles::requireManager(const std::string& userId, const std::string& serverId) {
    return access_.requireServerRight(serverId, userId, permission::MANAGE_ROLES);
}

model::Channel ReactionRoles::requireChannel(const std::string& userId, const std::string& serverId,
                                             const std::string& channelId) {
    auto channel = access_.channel(channelId);
    // A missing channel, one of another server and one the user cannot see get the same refusal,
    // so the answer does not reveal that a hidden channel exists. The type is checked only after
    // this, for the same reason.
    if (!channel || channel->server_id != serverId || !access_.sees(channel->id, userId))
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    if (channel->type != model::ChannelType::Text)
        throw Refusal(RefusalKind::BadRequest, "Reaktionsrollen gibt es nur in Textkanälen.");
    return std::move(*channel);
}

model::Role ReactionRoles::requireBindableRole(const model::MemberStanding& actor,
                                               const std::string& serverId, const std::string& roleId) {
    auto role = roles_.role(roleId);
    if (!role || role->server_id != serverId) throw Refusal(RefusalKind::NotFound, kRoleNotFound);
    if (role->isEveryone())
        throw Refusal(RefusalKind::BadRequest,
                      "Die everyone-Rolle hat jedes Mitglied; sie lässt sich nicht verbinden.");
    if (!ranksAbove(actor, *role))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst nur Rollen unterhalb deiner höchsten Rolle verbinden.");
    // Starting from 0 makes each bit of the role count as a change, so the actor must hold all of
    // them. With role bits 0b110 and actor bits 0b010, 0b100 is left over and the role is refused.
    if (!changesWithin(0, role->permissions, serverPermissions(actor)))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst keine Rolle verbinden, die Rechte hat, die dir fehlen.");
    return std::move(*role);
}

model::ReactionRole ReactionRoles::binding(const std::string& serverId, const model::Channel& channel,
                                           const std::string& messageId, const std::string& emoji,
                                           const model::Role& role, const std::string& creatorId) {
    // Builds the row in memory only; bind() and post() store it. The channel name, role name and
    // role colour are copied as they are at this moment, beside the ids.
    model::ReactionRole binding;
    binding.id = newUuid();
    binding.server_id = serverId;
    binding.channel_id = channel.id;
    binding.message_id = messageId;
    binding.emoji = emoji;
    binding.role_id = role.id;
    // More than a record of authorship: this user's standing decides later whether a reaction may
    // still give or take the role.
    binding.creator_id = creatorId;
    binding.created_at = isoTimestamp();
    binding.channel_name = channel.name;
    binding.role_name = role.name;
    binding.role_color = role.color;
    return binding;
}

std::vector<model::ReactionRole> ReactionRoles::list(const std::string& userId, const std::string& serverId) {
    requireManager(userId, serverId);
    return bindings_.ofServer(serverId);
}

void ReactionRoles::bind(const std::string& userId, const std::string& serverId, const std::string& channelId,
                         const std::string& messageId, const std::string& emoji, const std::string& roleId) {
    model::MemberStanding actor = requireManager(userId, serverId);
    model::Channel channel = requireChannel(userId, serverId, channelId);
    auto message = messages_.find(trim(messageId));
    // The channel was checked for server and visibility, so tying the message to it keeps a user
    // from binding a message that lies in a channel they cannot see.
    if (!message || message->channel_id != channel.id)
        throw Refusal(RefusalKind::NotFound, "In diesem Kanal gibt es keine Nachricht mit dieser ID.");
    std::string checkedEmoji = checkedReactionEmoji(emoji);
    model::Role role = requireBindableRole(actor, serverId, roleId);
    model::ReactionRole made = binding(serverId, channel, message->id, checkedEmoji, role, userId);
    // The store has the last word on whether the emoji is free on this message; a false result
    // means nothing was bound, so no audit entry follows.
    if (!bindings_.insert(made)) throw Refusal(RefusalKind::Conflict, kEmojiTaken);
    audit_.record(
        serverId, userId, model::AuditAction::ReactionRoleCreated,
        {{"messageId", made.message_id}, {"emoji", made.emoji}, {"roleId", role.id}, {"role", role.name}});
}

void ReactionRoles::post(const model::User& user, const std::string& serverId, const std::string& channelId,
                         const std::string& content, const std::vector<model::ReactionRolePair>& pairs) {
    model::MemberStanding actor = requireManager(user.id, serverId);
    model::Channel channel = requireChannel(user.id, serverId, channelId);
    if (pairs.empty())
        throw Refusal(RefusalKind::BadRequest, "Mindestens ein vollständiges Emoji-Rollen-Paar nötig!");
    if (pairs.size() > kMaxPairs)
        throw Refusal(RefusalKind::BadRequest, "Eine Nachricht trägt höchstens 20 Reaktionsrollen.");
    // All pairs are checked before anything is sent. A bad emoji or role in the last pair
    // therefore refuses the whole call without leaving a message in the channel.
    std::vector<std::pair<std::string, model::Role>> checked;
    for (const auto& pair : pairs) {
        std::string emoji = checkedReactionEmoji(pair.emoji);
        // Compares the trimmed texts. A duplicate would do more than clash as a binding: the
        // second toggle below would take the first reaction away again.
        if (std::any_of(checked.begin(), checked.end(),
                        [&](const auto& seen) { return seen.first == emoji; }))
            throw Refusal(RefusalKind::BadRequest, "Jedes Emoji darf nur einmal vorkommen.");
        checked.emplace_back(emoji, requireBindableRole(actor, serverId, pair.role_id));
    }
    // The message has to exist before the reactions and bindings, since both need its id.
    model::Message message = chat_.send(user, channel.id, content, std::nullopt, std::nullopt);
    // The message is new and the emojis differ, so each toggle switches a reaction on. These go
    // straight to the repository and do not pass through reacted(), so posting gives the author
    // none of the roles.
    for (const auto& [emoji, role] : checked) reactions_.toggleReaction(message.id, emoji, user.id);
    // Read again because `message` dates from before the toggles and lacks the reactions. If it
    // has been deleted meanwhile, there is nothing to announce.
    if (auto withReactions = messages_.find(message.id))
        changes_.publish(model::change::ReactionsChanged{channel, *withReactions});
    std::vector<model::ReactionRole> made;
    for (const auto& [emoji, role] : checked)
        made.push_back(binding(serverId, channel, message.id, emoji, role, user.id));
    bindings_.insertAll(made);
    // One entry covers the whole post and holds the number of pairs, where bind() names the single
    // emoji and role.
    audit_.record(serverId, user.id, model::AuditAction::ReactionRoleCreated,
                  {{"messageId", message.id}, {"pairs", static_cast<std::int64_t>(made.size())}});
}

void ReactionRoles::remove(const std::string& userId, const std::string& serverId,
                           const std::string& bindingId) {
    model::MemberStanding actor = requireManager(userId, serverId);
    auto found = bindings_.find(serverId, bindingId);
    if (!found) throw Refusal(RefusalKind::NotFound, "Diese Reaktionsrolle gibt es nicht.");
    // The role may be gone by now. Then there is no rank to compare, and any manager can clear
    // away the leftover binding. Removing a binding here does not take the role from members who
    // got it by reacting.
    auto role = roles_.role(found->role_id);
    if (role && !ranksAbove(actor, *role))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst nur Reaktionsrollen unterhalb deiner höchsten Rolle löschen.");
    bindings_.remove(found->id);
    audit_.record(serverId, userId, model::AuditAction::ReactionRoleDeleted,
                  {{"messageId", found->message_id},
                   {"emoji", found->emoji},
                   {"roleId", found->role_id},
                   {"role", found->role_name}});
}

void ReactionRoles::reacted(const std::string& serverId, const std::string& messageId,
                            const std::string& emoji, const std::string& userId, bool nowReacting) {
    // A reaction without a binding, or with one of another server, ends here without an error. The
    // role service likewise answers with false where the role may not change, and that result is
    // ignored, so a reaction itself is never refused over its role.
    auto bound = bindings_.forReaction(messageId, emoji);
    if (!bound || bound->server_id != serverId) return;
    roleService_.setThroughReaction(serverId, userId, bound->role_id, bound->creator_id, nowReacting);
}

}  // namespace kestrun::domain
