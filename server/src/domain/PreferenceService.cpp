#include "domain/PreferenceService.hpp"

#include <map>

#include "domain/Clock.hpp"
#include "domain/DomainError.hpp"

namespace kestrun::domain {

PreferenceService::PreferenceService(store::Database& database, CommunityService& community)
    : community_(community), preferences_(database) {}

bool PreferenceService::seesChannel(const std::string& userId, const std::string& channelId) {
    auto channel = community_.channel(channelId);
    return channel && has(community_.channelPermissions(*channel, userId), permission::SEE_CHANNELS);
}

void PreferenceService::requireVisibleChannel(const std::string& userId, const std::string& channelId) {
    if (!seesChannel(userId, channelId)) throw DomainError(ErrorKind::NotFound, "Kanal nicht gefunden.");
}

Mutes PreferenceService::mutes(const std::string& userId) {
    Mutes result;
    auto now = std::chrono::system_clock::now();
    for (auto& level : preferences_.channelLevels(userId)) {
        auto until = level.until ? parseIsoTimestamp(*level.until) : std::nullopt;
        if (until && *until <= now) {
            preferences_.clearChannelLevel(userId, level.channel_id);
            continue;
        }
        result.channels.push_back(std::move(level));
    }
    result.servers = preferences_.mutedServers(userId);
    return result;
}

void PreferenceService::setChannelLevel(const std::string& userId, const std::string& channelId,
                                        const std::string& level, const std::optional<std::string>& until) {
    if (level != "mentions" && level != "none") {
        throw DomainError(ErrorKind::BadRequest, "Die Stufe muss \"mentions\" oder \"none\" sein.");
    }
    if (until && !parseIsoTimestamp(*until)) {
        throw DomainError(ErrorKind::BadRequest, "Das Ende der Stummschaltung ist keine gültige Zeitangabe.");
    }
    requireVisibleChannel(userId, channelId);
    preferences_.setChannelLevel(userId, {channelId, level, until});
}

void PreferenceService::clearChannelLevel(const std::string& userId, const std::string& channelId) {
    requireVisibleChannel(userId, channelId);
    preferences_.clearChannelLevel(userId, channelId);
}

void PreferenceService::muteServer(const std::string& userId, const std::string& serverId, bool muted) {
    if (!community_.repository().standing(serverId, userId).member) {
        throw DomainError(ErrorKind::NotFound, "Server nicht gefunden.");
    }
    if (muted) {
        preferences_.muteServer(userId, serverId);
    } else {
        preferences_.unmuteServer(userId, serverId);
    }
}

std::vector<store::Bookmark> PreferenceService::bookmarks(const std::string& userId) {
    // Only what the user may still read: leaving a server or losing sight of a channel hides its bookmarks.
    std::map<std::string, bool> readable;  // by channel id
    std::vector<store::Bookmark> visible;
    for (auto& bookmark : preferences_.bookmarks(userId)) {
        auto [known, fresh] = readable.try_emplace(bookmark.channel_id, false);
        if (fresh) known->second = seesChannel(userId, bookmark.channel_id);
        if (known->second) visible.push_back(std::move(bookmark));
    }
    return visible;
}

std::vector<store::RecentConversation> PreferenceService::recentConversations(const std::string& userId) {
    return preferences_.recentConversations(userId);
}

}  // namespace kestrun::domain
