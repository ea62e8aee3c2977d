#include "domain/ChannelSettings.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/ChannelRepository.hpp"

namespace kestrun::domain {

std::string channelName(const std::string& text) {
    return requireName(text, "Bitte gib einen Kanalnamen ein.",
                       "Der Kanalname darf höchstens 100 Zeichen lang sein.");
}

bool textChannelFlag(model::ChannelType type, bool wanted) {
    return type == model::ChannelType::Text && wanted;
}

model::Channel withChanges(model::Channel channel, const model::ChannelChanges& changes) {
    if (changes.name) channel.name = channelName(*changes.name);
    if (changes.topic) {
        std::string topic = trim(*changes.topic);
        if (codePointCount(topic) > kMaxTopicLength) {
            throw Refusal(RefusalKind::BadRequest, "Das Thema darf höchstens 1024 Zeichen lang sein.");
        }
        channel.topic = topic;
    }
    if (changes.slowmode_seconds) {
        if (*changes.slowmode_seconds < 0 || *changes.slowmode_seconds > kMaxSlowmodeSeconds) {
            throw Refusal(RefusalKind::BadRequest,
                          "Der Slow Mode muss zwischen 0 und 21600 Sekunden liegen.");
        }
        channel.slowmode_seconds = *changes.slowmode_seconds;
    }
    if (changes.user_limit) {
        if (*changes.user_limit < 0 || *changes.user_limit > kMaxUserLimit) {
            throw Refusal(RefusalKind::BadRequest, "Das User-Limit muss zwischen 0 und 99 liegen.");
        }
        channel.user_limit = *changes.user_limit;
    }
    if (changes.is_nsfw) channel.is_nsfw = *changes.is_nsfw;
    if (changes.is_announcement)
        channel.is_announcement = textChannelFlag(channel.type, *changes.is_announcement);
    if (changes.media_only) channel.media_only = textChannelFlag(channel.type, *changes.media_only);
    return channel;
}

ChannelSettings::ChannelSettings(store::Database& database, AccessGuard& access, ChangeSink& changes)
    : access_(access), changes_(changes), database_(database), audit_(database) {}

model::Channel ChannelSettings::update(const std::string& serverId, const std::string& channelId,
                                       const std::string& userId, const model::ChannelChanges& changes) {
    store::ChannelRepository channels(database_);
    ChannelAccess access = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS);
    if (access.channel.server_id != serverId)
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    if (!has(access.bits, permission::MANAGE_CHANNELS))
        throw Refusal(RefusalKind::Forbidden, refusal_text::kNoRight);
    model::Channel changed = withChanges(access.channel, changes);
    channels.updateChannelSettings(changed);
    changes_.publish(model::change::ChannelUpdated{changed});
    audit_.record(serverId, userId, "channel_updated", {{"channelId", changed.id}, {"name", changed.name}});
    return changed;
}

}  // namespace kestrun::domain
