#include "domain/CommunityService.hpp"

#include <algorithm>

#include "domain/ChannelSettings.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/DomainError.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const char* const kNoRight = "Dafür fehlt dir die Berechtigung.";

}  // namespace

CommunityService::CommunityService(store::Database& database) : community_(database), users_(database) {}

MemberStanding CommunityService::requireMember(const std::string& serverId, const std::string& userId) {
    MemberStanding standing = community_.standing(serverId, userId);
    if (!standing.member) throw DomainError(ErrorKind::NotFound, "Server nicht gefunden.");
    return standing;
}

std::vector<model::Server> CommunityService::serversOf(const std::string& userId) {
    return community_.serversOf(userId);
}

model::Server CommunityService::createServer(const model::User& owner, const std::string& name) {
    model::Server server;
    server.id = newUuid();
    server.name = requireName(name, "Bitte gib einen Servernamen ein.",
                              "Der Servername darf höchstens 100 Zeichen lang sein.");
    server.invite_code = newInviteCode();
    server.owner_id = owner.id;
    server.updated_at = isoTimestamp();
    model::Role everyone{newUuid(), server.id, "everyone", "#99aab5", permission::EVERYONE_DEFAULT};
    model::Channel text{newUuid(), server.id, "allgemein", "text"};
    model::Channel voice{newUuid(), server.id, "Sprachkanal", "voice"};
    voice.position = 1;
    community_.createServer(server, everyone, {text, voice}, server.updated_at);
    return *community_.server(server.id);
}

ChannelList CommunityService::visibleChannels(const std::string& serverId, const std::string& userId) {
    MemberStanding standing = requireMember(serverId, userId);
    auto overwrites = community_.overwritesOfServer(serverId);
    ChannelList list{{}, community_.categories(serverId)};
    for (auto& channel : community_.channels(serverId)) {
        if (has(domain::channelPermissions(standing, overwrites[channel.id]), permission::SEE_CHANNELS)) {
            list.channels.push_back(std::move(channel));
        }
    }
    return list;
}

model::Channel CommunityService::createChannel(const std::string& serverId, const std::string& userId,
                                               NewChannel request) {
    MemberStanding standing = requireMember(serverId, userId);
    if (!has(serverPermissions(standing), permission::MANAGE_CHANNELS)) {
        throw DomainError(ErrorKind::Forbidden, kNoRight);
    }
    model::Channel channel;
    channel.id = newUuid();
    channel.server_id = serverId;
    channel.name = channelName(request.name);
    if (request.type != "text" && request.type != "voice" && request.type != "forum") {
        throw DomainError(ErrorKind::BadRequest, "Unbekannter Kanaltyp.");
    }
    channel.type = request.type;
    if (request.category_id) {
        auto category = community_.category(*request.category_id);
        if (!category || category->server_id != serverId) {
            throw DomainError(ErrorKind::BadRequest, "Die Kategorie gibt es auf diesem Server nicht.");
        }
        channel.category_id = request.category_id;
    }
    channel.is_announcement = textChannelFlag(channel.type, request.is_announcement);
    channel.media_only = textChannelFlag(channel.type, request.media_only);
    return community_.createChannel(channel);
}

model::Category CommunityService::createCategory(const std::string& serverId, const std::string& userId,
                                                 const std::string& name) {
    MemberStanding standing = requireMember(serverId, userId);
    if (!has(serverPermissions(standing), permission::MANAGE_CHANNELS)) {
        throw DomainError(ErrorKind::Forbidden, kNoRight);
    }
    model::Category category{newUuid(), serverId,
                             requireName(name, "Bitte gib einen Kategorienamen ein.",
                                         "Der Kategoriename darf höchstens 100 Zeichen lang sein."),
                             0};
    return community_.createCategory(category);
}

std::vector<model::Member> CommunityService::members(const std::string& serverId, const std::string& userId) {
    requireMember(serverId, userId);
    return community_.members(serverId);
}

std::vector<model::Role> CommunityService::roles(const std::string& serverId, const std::string& userId) {
    requireMember(serverId, userId);
    return community_.roles(serverId);
}

model::Server CommunityService::invitePreview(const std::string& inviteCode) {
    auto server = community_.serverByInvite(inviteCode);
    if (!server) throw DomainError(ErrorKind::NotFound, "Ungültiger oder abgelaufener Invite-Link");
    return *server;
}

std::pair<model::Server, bool> CommunityService::join(const std::string& inviteCode,
                                                      const std::string& userId) {
    model::Server server = invitePreview(inviteCode);
    if (community_.isBanned(server.id, userId)) {
        throw DomainError(ErrorKind::Forbidden, "Du wurdest von diesem Server gebannt.");
    }
    bool joined = community_.addMember(server.id, userId, isoTimestamp());
    return {*community_.server(server.id), joined};
}

void CommunityService::leave(const std::string& serverId, const std::string& userId) {
    MemberStanding standing = requireMember(serverId, userId);
    if (standing.owner) {
        throw DomainError(ErrorKind::BadRequest,
                          "Als Besitzer kannst du deinen eigenen Server nicht verlassen.");
    }
    community_.removeMember(serverId, userId);
}

std::vector<model::User> CommunityService::users() { return users_.all(); }

std::int64_t CommunityService::channelPermissions(const model::Channel& channel, const std::string& userId) {
    return domain::channelPermissions(community_.standing(channel.server_id, userId),
                                      community_.overwrites(channel.id));
}

std::vector<std::string> CommunityService::viewers(const model::Channel& channel) {
    auto overwrites = community_.overwrites(channel.id);
    std::vector<std::string> result;
    for (const auto& [userId, standing] : community_.standings(channel.server_id)) {
        if (has(domain::channelPermissions(standing, overwrites), permission::SEE_CHANNELS))
            result.push_back(userId);
    }
    return result;
}

std::vector<std::string> CommunityService::serverIdsOf(const std::string& userId) {
    return community_.serverIdsOf(userId);
}

std::vector<std::string> CommunityService::memberIds(const std::string& serverId) {
    return community_.memberIds(serverId);
}

std::optional<model::Channel> CommunityService::channel(const std::string& channelId) {
    return community_.channel(channelId);
}

void CommunityService::reorderChannels(const std::string& serverId, const std::string& userId,
                                       const std::vector<store::CommunityRepository::ChannelPlace>& places) {
    if (!requireMember(serverId, userId).owner) throw DomainError(ErrorKind::Forbidden, kNoRight);
    auto channels = community_.channels(serverId);
    auto categories = community_.categories(serverId);
    for (const auto& place : places) {
        bool known =
            std::any_of(channels.begin(), channels.end(), [&](const auto& c) { return c.id == place.id; });
        bool categoryKnown =
            !place.category_id || std::any_of(categories.begin(), categories.end(),
                                              [&](const auto& c) { return c.id == *place.category_id; });
        if (!known || !categoryKnown || place.position < 0) {
            throw DomainError(ErrorKind::BadRequest,
                              "Die neue Reihenfolge passt nicht zu den Kanälen des Servers.");
        }
    }
    community_.placeChannels(places);
}

void CommunityService::reorderCategories(const std::string& serverId, const std::string& userId,
                                         const std::vector<std::pair<std::string, int>>& positions) {
    if (!requireMember(serverId, userId).owner) throw DomainError(ErrorKind::Forbidden, kNoRight);
    auto categories = community_.categories(serverId);
    for (const auto& [id, position] : positions) {
        bool known =
            std::any_of(categories.begin(), categories.end(), [&](const auto& c) { return c.id == id; });
        if (!known || position < 0) {
            throw DomainError(ErrorKind::BadRequest,
                              "Die neue Reihenfolge passt nicht zu den Kategorien des Servers.");
        }
    }
    community_.placeCategories(positions);
}

std::vector<model::Server> CommunityService::publicServers() { return community_.publicServers(); }

model::Server CommunityService::setVisibility(const std::string& serverId, const std::string& userId,
                                              bool isPublic) {
    if (!requireMember(serverId, userId).owner) throw DomainError(ErrorKind::Forbidden, kNoRight);
    community_.setPublic(serverId, isPublic, isoTimestamp());
    return *community_.server(serverId);
}

}  // namespace kestrun::domain
