/*
 * Reads and changes a user's notification levels, server mutes, bookmarks and recent conversations
 * in the store, asking the access guard where a channel or server is involved. Changes are refused
 * by exception before anything is written. Reading filters as well: ended levels are removed on
 * the way, and bookmarks in channels the user cannot see are left out but stay stored.
 */
#include "domain/PreferenceService.hpp"

#include <map>

#include "domain/AccessGuard.hpp"
#include "domain/Clock.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "store/PreferenceRepository.hpp"

namespace kestrun::domain {

PreferenceService::PreferenceService(store::Database& database, AccessGuard& access)
    : access_(access), database_(database) {}

model::Mutes PreferenceService::mutes(const std::string& userId) {
    store::PreferenceRepository preferences(database_);
    model::Mutes result;
    auto now = std::chrono::system_clock::now();
    for (auto& level : preferences.channelLevels(userId)) {
        // A level without an end, or with one that does not parse, leaves `until` empty and is
        // therefore kept.
        auto until = level.until ? parseIsoTimestamp(*level.until) : std::nullopt;
        // An end equal to the present moment already counts as over.
        if (until && *until <= now) {
            preferences.clearChannelLevel(userId, level.channel_id);
            continue;
        }
        result.channels.push_back(std::move(level));
    }
    result.servers = preferences.mutedServers(userId);
    return result;
}

void PreferenceService::setChannelLevel(const std::string& userId, const std::string& channelId,
                                        const std::string& level, const std::optional<std::string>& until) {
    store::PreferenceRepository preferences(database_);
    if (level != "mentions" && level != "none") {
        throw Refusal(RefusalKind::BadRequest, "Die Stufe muss \"mentions\" oder \"none\" sein.");
    }
    if (until && !parseIsoTimestamp(*until)) {
        throw Refusal(RefusalKind::BadRequest, "Das Ende der Stummschaltung ist keine gültige Zeitangabe.");
    }
    // The text checks come first, so an unknown level or a bad time is refused as a bad request
    // whatever rights the user has.
    access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS);
    preferences.setChannelLevel(userId, {channelId, level, until});
}

void PreferenceService::clearChannelLevel(const std::string& userId, const std::string& channelId) {
    store::PreferenceRepository preferences(database_);
    access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS);
    preferences.clearChannelLevel(userId, channelId);
}

void PreferenceService::muteServer(const std::string& userId, const std::string& serverId, bool muted) {
    store::PreferenceRepository preferences(database_);
    // Membership is needed for unmuting as well as for muting.
    access_.requireMember(serverId, userId);
    if (muted) {
        preferences.muteServer(userId, serverId);
    } else {
        preferences.unmuteServer(userId, serverId);
    }
}

std::vector<model::Bookmark> PreferenceService::bookmarks(const std::string& userId) {
    store::PreferenceRepository preferences(database_);
    // Only what the user may still read: leaving a server or losing sight of a channel hides its bookmarks.
    std::map<std::string, bool> readable;  // by channel id
    std::vector<model::Bookmark> visible;
    for (auto& bookmark : preferences.bookmarks(userId)) {
        // `fresh` is true only for the first bookmark of a channel, so three bookmarks in one
        // channel cost a single access check. The `false` is a placeholder that the next line
        // replaces.
        auto [known, fresh] = readable.try_emplace(bookmark.channel_id, false);
        if (fresh) known->second = access_.sees(bookmark.channel_id, userId);
        if (known->second) visible.push_back(std::move(bookmark));
    }
    return visible;
}

std::vector<model::RecentConversation> PreferenceService::recentConversations(const std::string& userId) {
    store::PreferenceRepository preferences(database_);
    return preferences.recentConversations(userId);
}

}  // namespace kestrun::domain
