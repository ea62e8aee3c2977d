/*
 * Carries out what users do with servers: creating, joining and leaving them, arranging their
 * channels and categories, and reading lists fitted to the viewer. Methods that act inside a
 * server ask the access guard first, then check the input, write through a repository and finally
 * announce the change. A refused request leaves as a thrown Refusal before that write, so nothing
 * has to be undone. Where membership changes, the rights snapshot is invalidated between the write
 * and the announcement. Changes to channels, categories and visibility are also recorded in the
 * audit trail, except reordering.
 */
#include "domain/CommunityService.hpp"

#include <algorithm>
#include <set>

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/ChannelSettings.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/ProfileService.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

namespace {

// Answers both an unknown id and a category of another server, so the reply does not reveal that
// the id exists elsewhere.
const char* const kCategoryNotFound = "Kategorie nicht gefunden.";

// Shared by creating and renaming, so both hold a category name to the same rules. Callers store
// the returned text, not the raw input.
std::string categoryName(const std::string& text) {
    return requireName(text, "Bitte gib einen Kategorienamen ein.",
                       "Der Kategoriename darf höchstens 100 Zeichen lang sein.");
}

}  // namespace

// The guard, the cache and the sink are held by reference and must outlive the service. The
// repositories are its own, all opened on the same database.
CommunityService::CommunityService(store::Database& database, AccessGuard& access,
                                   PermissionCache& permissions, ChangeSink& changes)
    : access_(access),
      permissions_(permissions),
      changes_(changes),
      servers_(database),
      memberships_(database),
      channels_(database),
      roles_(database),
      users_(database),
      people_(database),
      audit_(database) {}

std::vector<model::Server> CommunityService::serversOf(const std::string& userId) {
    return servers_.serversOf(userId);
}

// Builds the server with its starting set, one role and two channels, in memory and hands it to
// the store in a single call. The name is checked while building, so a bad one is refused before
// anything is written.
model::Server CommunityService::createServer(const model::User& owner, const std::string& name) {
    model::Server server;
    server.id = newUuid();
    server.name = requireName(name, "Bitte gib einen Servernamen ein.",
                              "Der Servername darf höchstens 100 Zeichen lang sein.");
    server.invite_code = newInviteCode();
    server.owner_id = owner.id;
    server.updated_at = isoTimestamp();
    // The role and both channels carry the id generated above, so that id has to be set before
    // these lines.
    model::Role everyone{newUuid(), server.id, "everyone", "#99aab5", permission::EVERYONE_DEFAULT};
    model::Channel text{newUuid(), server.id, "allgemein", model::ChannelType::Text};
    model::Channel voice{newUuid(), server.id, "Sprachkanal", model::ChannelType::Voice};
    voice.position = 1;
    servers_.createServer(server, everyone, {text, voice}, server.updated_at);
    // Comes before the announcement, so that a listener that looks up rights in response does not
    // meet an old snapshot. The owner is then announced like any other new member.
    permissions_.invalidate(server.id);
    changes_.publish(model::change::MemberJoined{server.id, owner.id});
    return *servers_.server(server.id);
}

// Works out the viewer's rights channel by channel from one membership standing and that channel's
// overwrites, and keeps the channels where SEE_CHANNELS remains. A non-member is refused by the
// guard before any channel is read.
model::ChannelList CommunityService::visibleChannels(const std::string& serverId, const std::string& userId) {
    model::MemberStanding standing = access_.requireMember(serverId, userId);
    // Read once for the whole server and looked up by channel id in the loop, which saves a query
    // for each channel.
    auto overwrites = channels_.overwritesOfServer(serverId);
    model::ChannelList list{{}, channels_.categories(serverId)};
    for (auto& channel : channels_.channels(serverId)) {
        if (has(channelPermissions(standing, overwrites[channel.id]), permission::SEE_CHANNELS))
            list.channels.push_back(std::move(channel));
    }
    return list;
}

// Checks the right, name, type and category in that order; the first failure refuses the request
// and nothing is stored.
model::Channel CommunityService::createChannel(const std::string& serverId, const std::string& userId,
                                               const model::NewChannel& request) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    model::Channel channel;
    channel.id = newUuid();
    channel.server_id = serverId;
    channel.name = channelName(request.name);
    auto type = model::parseChannelType(request.type);
    if (!type) throw Refusal(RefusalKind::BadRequest, "Unbekannter Kanaltyp.");
    channel.type = *type;
    if (request.category_id) {
        auto category = channels_.category(*request.category_id);
        // A category id is looked up without regard to the server, so its owner is compared here.
        // Without this a channel could be filed under another server's category.
        if (!category || category->server_id != serverId)
            throw Refusal(RefusalKind::BadRequest, "Die Kategorie gibt es auf diesem Server nicht.");
        channel.category_id = request.category_id;
    }
    // Both flags are settled against the channel type, which must therefore be known by now.
    channel.is_announcement = textChannelFlag(channel.type, request.is_announcement);
    channel.media_only = textChannelFlag(channel.type, request.media_only);
    // The event, the audit entry and the answer all use the channel the store returns, not the
    // draft built above.
    model::Channel created = channels_.createChannel(channel);
    changes_.publish(model::change::ChannelCreated{created});
    audit_.record(
        serverId, userId, model::AuditAction::ChannelCreated,
        {{"channelId", created.id}, {"name", created.name}, {"type", model::channelTypeName(created.type)}});
    return created;
}

// The right is checked on the channel's own server, found through its id, and only then is that
// server compared with the one in the request. A mismatch reads as a missing channel, which also
// keeps the audit entry from landing on the wrong server.
void CommunityService::deleteChannel(const std::string& serverId, const std::string& channelId,
                                     const std::string& userId) {
    ChannelAccess found = access_.requireChannelRight(channelId, userId, permission::MANAGE_CHANNELS);
    if (found.channel.server_id != serverId)
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    // Has to be read before the deletion, which takes the overwrites along. The event carries
    // them, so listeners can still tell who was able to see the channel.
    std::vector<model::PermissionOverwrite> overwrites = channels_.overwrites(channelId);
    channels_.deleteChannel(channelId);
    // Recorded before publishing, because the event takes the channel by move and its name could
    // not be relied on afterwards.
    audit_.record(serverId, userId, model::AuditAction::ChannelDeleted,
                  {{"channelId", channelId}, {"name", found.channel.name}});
    changes_.publish(model::change::ChannelDeleted{std::move(found.channel), std::move(overwrites)});
}

model::Category CommunityService::createCategory(const std::string& serverId, const std::string& userId,
                                                 const std::string& name) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    // The name is checked while the draft is built, so a bad one throws before the store is
    // touched.
    model::Category category{newUuid(), serverId, categoryName(name), 0};
    model::Category created = channels_.createCategory(category);
    changes_.publish(model::change::CategoryCreated{created});
    audit_.record(serverId, userId, model::AuditAction::CategoryCreated,
                  {{"categoryId", created.id}, {"name", created.name}});
    return created;
}

// Changes the loaded copy and the stored row alike, so the event and the answer show the new name
// without a second read.
model::Category CommunityService::renameCategory(const std::string& serverId, const std::string& categoryId,
                                                 const std::string& userId, const std::string& name) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    auto category = channels_.category(categoryId);
    if (!category || category->server_id != serverId) throw Refusal(RefusalKind::NotFound, kCategoryNotFound);
    // Kept because the next line overwrites the name and the audit entry needs both. Renaming
    // "Chat" to "Lounge" records name "Lounge" and previousName "Chat".
    std::string previous = category->name;
    category->name = categoryName(name);
    channels_.renameCategory(category->id, category->name);
    changes_.publish(model::change::CategoryUpdated{*category});
    audit_.record(serverId, userId, model::AuditAction::CategoryUpdated,
                  {{"categoryId", category->id}, {"name", category->name}, {"previousName", previous}});
    return *category;
}

void CommunityService::deleteCategory(const std::string& serverId, const std::string& categoryId,
                                      const std::string& userId) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    auto category = channels_.category(categoryId);
    if (!category || category->server_id != serverId) throw Refusal(RefusalKind::NotFound, kCategoryNotFound);
    // The category loaded above stays in memory, which is how the event and the audit entry can
    // still name it after the row is gone.
    channels_.deleteCategory(*category);
    changes_.publish(model::change::CategoryDeleted{serverId, category->id});
    audit_.record(serverId, userId, model::AuditAction::CategoryDeleted,
                  {{"categoryId", category->id}, {"name", category->name}});
}

std::vector<model::Member> CommunityService::members(const std::string& serverId, const std::string& userId) {
    access_.requireMember(serverId, userId);
    std::vector<model::Member> members = memberships_.members(serverId);
    std::set<std::string> hidden = people_.hiddenUserIds();
    for (model::Member& member : members) {
        // Changes only the list being returned, not the stored status. Viewers keep their own real
        // status: if A and B both hide, A sees A as it is and B as offline.
        if (member.user.id != userId && hidden.contains(member.user.id)) member.user.status = "offline";
    }
    return members;
}

std::vector<model::Role> CommunityService::roles(const std::string& serverId, const std::string& userId) {
    access_.requireMember(serverId, userId);
    return roles_.roles(serverId);
}

// Asks for no membership, since the holder of an invite usually has none yet. Joining goes through
// here too, so an unknown code is refused the same way in both.
model::Server CommunityService::invitePreview(const std::string& inviteCode) {
    auto server = servers_.serverByInvite(inviteCode);
    if (!server) throw Refusal(RefusalKind::NotFound, "Ungültiger oder abgelaufener Invite-Link");
    return *server;
}

model::Server CommunityService::join(const std::string& inviteCode, const std::string& userId) {
    model::Server server = invitePreview(inviteCode);
    // Must stand before the insertion, or a banned user could come back with any valid invite.
    if (memberships_.isBanned(server.id, userId))
        throw Refusal(RefusalKind::Forbidden, "Du wurdest von diesem Server gebannt.");
    // The insertion tells whether a membership was really added. A repeated join therefore neither
    // renews the snapshot nor announces the member twice, but still answers with the server.
    if (memberships_.addMember(server.id, userId, isoTimestamp())) {
        permissions_.invalidate(server.id);
        changes_.publish(model::change::MemberJoined{server.id, userId});
    }
    return *servers_.server(server.id);
}

void CommunityService::leave(const std::string& serverId, const std::string& userId) {
    // The standing that proves membership also tells the owner apart, so one call refuses
    // strangers and the owner alike. An owner who left would leave the server without its owner
    // among the members.
    if (access_.requireMember(serverId, userId).owner)
        throw Refusal(RefusalKind::BadRequest,
                      "Als Besitzer kannst du deinen eigenen Server nicht verlassen.");
    memberships_.removeMember(serverId, userId);
    permissions_.invalidate(serverId);
    // The cause tells listeners that the member went by choice.
    changes_.publish(model::change::MemberLeft{serverId, userId, model::change::MemberLeft::Cause::Left});
}

std::vector<model::User> CommunityService::users(const std::string& viewerId) {
    return withShownPresence(users_.all(), people_.hiddenUserIds(), viewerId);
}

std::vector<std::string> CommunityService::serverIdsOf(const std::string& userId) {
    return memberships_.serverIdsOf(userId);
}

// Checks the whole list before writing, so one bad place refuses the move and the stored order
// stays as it was.
void CommunityService::reorderChannels(const std::string& serverId, const std::string& userId,
                                       const std::vector<model::ChannelPlace>& places) {
    access_.requireOwner(serverId, userId);
    auto channels = channels_.channels(serverId);
    auto categories = channels_.categories(serverId);
    for (const auto& place : places) {
        bool known =
            std::any_of(channels.begin(), channels.end(), [&](const auto& c) { return c.id == place.id; });
        // No category is valid and means the channel stands outside all of them. The test for it
        // comes first, which also keeps the empty optional from being dereferenced.
        bool categoryKnown =
            !place.category_id || std::any_of(categories.begin(), categories.end(),
                                              [&](const auto& c) { return c.id == *place.category_id; });
        // Positions start at 0, so -1 is refused even for a known channel.
        if (!known || !categoryKnown || place.position < 0)
            throw Refusal(RefusalKind::BadRequest,
                          "Die neue Reihenfolge passt nicht zu den Kanälen des Servers.");
    }
    channels_.placeChannels(places);
    // The event names only the server and the user, not the new order, so a listener that needs
    // the order has to read it.
    changes_.publish(model::change::ChannelsReordered{serverId, userId});
}

// Follows the same pattern as the channels: every place must name a category of this server and
// have a position of 0 or more before any is written.
void CommunityService::reorderCategories(const std::string& serverId, const std::string& userId,
                                         const std::vector<model::CategoryPlace>& places) {
    access_.requireOwner(serverId, userId);
    auto categories = channels_.categories(serverId);
    for (const auto& place : places) {
        bool known = std::any_of(categories.begin(), categories.end(),
                                 [&](const auto& c) { return c.id == place.id; });
        if (!known || place.position < 0)
            throw Refusal(RefusalKind::BadRequest,
                          "Die neue Reihenfolge passt nicht zu den Kategorien des Servers.");
    }
    channels_.placeCategories(places);
    changes_.publish(model::change::CategoriesReordered{serverId, userId});
}

std::vector<model::Server> CommunityService::publicServers() { return servers_.publicServers(); }

model::Server CommunityService::setVisibility(const std::string& serverId, const std::string& userId,
                                              bool isPublic) {
    access_.requireOwner(serverId, userId);
    servers_.setPublic(serverId, isPublic, isoTimestamp());
    // Read again after the write, so the event and the answer carry the new visibility and
    // timestamp.
    model::Server server = *servers_.server(serverId);
    changes_.publish(model::change::ServerUpdated{server});
    audit_.record(serverId, userId, model::AuditAction::ServerUpdated, {{"is_public", isPublic}});
    return server;
}

}  // namespace kestrun::domain
