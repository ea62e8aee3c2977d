#include "domain/ChannelSettings.hpp"

#include "domain/CommunityService.hpp"
#include "domain/DomainError.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

std::string channelName(const std::string& text) {
    return requireName(text, "Bitte gib einen Kanalnamen ein.",
                       "Der Kanalname darf höchstens 100 Zeichen lang sein.");
}

bool textChannelFlag(const std::string& type, bool wanted) { return type == "text" && wanted; }

model::Channel withChanges(model::Channel channel, const ChannelChanges& changes) {
    if (changes.name) channel.name = channelName(*changes.name);
    if (changes.topic) {
        std::string topic = trim(*changes.topic);
        if (codePointCount(topic) > kMaxTopicLength) {
            throw DomainError(ErrorKind::BadRequest, "Das Thema darf höchstens 1024 Zeichen lang sein.");
        }
        channel.topic = topic;
    }
    if (changes.slowmode_seconds) {
        if (*changes.slowmode_seconds < 0 || *changes.slowmode_seconds > kMaxSlowmodeSeconds) {
            throw DomainError(ErrorKind::BadRequest,
                              "Der Slow Mode muss zwischen 0 und 21600 Sekunden liegen.");
        }
        channel.slowmode_seconds = *changes.slowmode_seconds;
    }
    if (changes.user_limit) {
        if (*changes.user_limit < 0 || *changes.user_limit > kMaxUserLimit) {
            throw DomainError(ErrorKind::BadRequest, "Das User-Limit muss zwischen 0 und 99 liegen.");
        }
        channel.user_limit = *changes.user_limit;
    }
    if (changes.is_nsfw) channel.is_nsfw = *changes.is_nsfw;
    if (changes.is_announcement)
        channel.is_announcement = textChannelFlag(channel.type, *changes.is_announcement);
    if (changes.media_only) channel.media_only = textChannelFlag(channel.type, *changes.media_only);
    return channel;
}

model::Channel ChannelSettings::update(const std::string& serverId, const std::string& channelId,
                                       const std::string& userId, const ChannelChanges& changes) {
    auto channel = community_.channel(channelId);
    std::int64_t bits = channel ? community_.channelPermissions(*channel, userId) : 0;
    if (!channel || channel->server_id != serverId || !has(bits, permission::SEE_CHANNELS)) {
        throw DomainError(ErrorKind::NotFound, "Kanal nicht gefunden.");
    }
    if (!has(bits, permission::MANAGE_CHANNELS)) {
        throw DomainError(ErrorKind::Forbidden, "Dafür fehlt dir die Berechtigung.");
    }
    model::Channel changed = withChanges(*channel, changes);
    community_.repository().updateChannelSettings(changed);
    return changed;
}

}  // namespace kestrun::domain
