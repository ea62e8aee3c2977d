#pragma once

#include <optional>
#include <string>

#include "domain/AuditTrail.hpp"
#include "model/Community.hpp"
#include "store/ChannelRepository.hpp"

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;

constexpr int kMaxSlowmodeSeconds = 21600;
constexpr int kMaxUserLimit = 99;
constexpr std::size_t kMaxTopicLength = 1024;

// A channel's name as stored: trimmed, not blank, at most 100 characters, each run of spaces (with a "-"
// just before it) one "-".
std::string channelName(const std::string& text);
// Announcement and media-only channels are text channels with a flag; other types never carry them.
bool textChannelFlag(model::ChannelType type, bool wanted);

// The channel with the changes applied; refuses values out of range with a German error.
model::Channel withChanges(model::Channel channel, const model::ChannelChanges& changes);

// Changing a channel's settings: the owner and holders of MANAGE_CHANNELS may.
class ChannelSettings {
  public:
    ChannelSettings(store::Database& database, AccessGuard& access, ChangeSink& changes);

    model::Channel update(const std::string& serverId, const std::string& channelId,
                          const std::string& userId, const model::ChannelChanges& changes);

  private:
    AccessGuard& access_;
    ChangeSink& changes_;
    store::ChannelRepository channels_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
