#include "domain/ChannelSettings.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

namespace {

// The bytes of the white-space character that starts at `at`, 0 for any other: the spaces a name field
// turns into "-" as it is typed, so that the client's rule and this one give the same name.
std::size_t spaceAt(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U; };
    unsigned char first = byte(at);
    if (first == ' ' || first == '\t') return 1;
    if (first == 0xC2 && byte(at + 1) == 0xA0) return 2;                          // U+00A0
    if (first == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80) return 3;  // U+1680
    unsigned char last = byte(at + 2);
    if (first == 0xE2 && byte(at + 1) == 0x80 && ((last >= 0x80 && last <= 0x8A) || last == 0xAF))
        return 3;                                                                 // U+2000 to U+200A, U+202F
    if (first == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F) return 3;  // U+205F
    if (first == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3;  // U+3000
    if (first == 0xEF && byte(at + 1) == 0xBB && byte(at + 2) == 0xBF) return 3;  // U+FEFF
    return 0;
}

}  // namespace

std::string channelName(const std::string& text) {
    std::string trimmed = requireName(text, "Bitte gib einen Kanalnamen ein.",
                                      "Der Kanalname darf höchstens 100 Zeichen lang sein.");
    // A run of spaces is one "-", and so is a "-" followed by spaces: typed one key at a time, "a" and two
    // spaces read "a-" after the first space, and the second one must not make it "a--".
    std::string name;
    name.reserve(trimmed.size());
    for (std::size_t at = 0; at < trimmed.size();) {
        std::size_t space = spaceAt(trimmed, at);
        if (space == 0) {
            name += trimmed[at++];
            continue;
        }
        if (!name.empty() && name.back() == '-') name.pop_back();
        name += '-';
        while ((space = spaceAt(trimmed, at)) != 0) at += space;
    }
    return name;
}

bool textChannelFlag(model::ChannelType type, bool wanted) {
    return type == model::ChannelType::Text && wanted;
}

// Only the fields present in `changes` are touched. The channel is a copy, so a refusal halfway
// discards the fields already set.
model::Channel withChanges(model::Channel channel, const model::ChannelChanges& changes) {
    if (changes.name) channel.name = channelName(*changes.name);
    if (changes.topic) {
        std::string topic = trim(*changes.topic);
        // Measured in characters after trimming; an empty topic passes and clears the old one.
        if (codePointCount(topic) > kMaxTopicLength) {
            throw Refusal(RefusalKind::BadRequest, "Das Thema darf höchstens 1024 Zeichen lang sein.");
        }
        channel.topic = topic;
    }
    if (changes.slowmode_seconds) {
        // Both ends are allowed, and 0 turns slow mode off.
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
    // On a channel that is not a text channel, a wanted flag is stored as false rather than
    // refused.
    if (changes.is_announcement)
        channel.is_announcement = textChannelFlag(channel.type, *changes.is_announcement);
    if (changes.media_only) channel.media_only = textChannelFlag(channel.type, *changes.media_only);
    return channel;
}

ChannelSettings::ChannelSettings(store::Database& database, AccessGuard& access, ChangeSink& changes)
    : access_(access), changes_(changes), channels_(database), audit_(database) {}

model::Channel ChannelSettings::update(const std::string& serverId, const std::string& channelId,
                                       const std::string& userId, const model::ChannelChanges& changes) {
    ChannelAccess access = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS);
    if (access.channel.server_id != serverId)
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    if (!has(access.bits, permission::MANAGE_CHANNELS))
        throw Refusal(RefusalKind::Forbidden, refusal_text::kNoRight);
    model::Channel changed = withChanges(access.channel, changes);
    channels_.updateChannelSettings(changed);
    changes_.publish(model::change::ChannelUpdated{changed});
    audit_.record(serverId, userId, model::AuditAction::ChannelUpdated,
                  {{"channelId", changed.id}, {"name", changed.name}});
    return changed;
}

}  // namespace kestrun::domain
