#pragma once

#include <optional>
#include <string>

#include "model/Community.hpp"

namespace kestrun::domain {

class CommunityService;

constexpr int kMaxSlowmodeSeconds = 21600;
constexpr int kMaxUserLimit = 99;
constexpr std::size_t kMaxTopicLength = 1024;

// A channel's name as stored: trimmed, not blank, at most 100 characters.
std::string channelName(const std::string& text);
// Announcement and media-only channels are text channels with a flag; other types never carry them.
bool textChannelFlag(const std::string& type, bool wanted);

// The settings a request changes; fields left empty stay as they are.
struct ChannelChanges {
    std::optional<std::string> name;
    std::optional<std::string> topic;
    std::optional<int> slowmode_seconds;
    std::optional<bool> is_nsfw;
    std::optional<bool> is_announcement;
    std::optional<bool> media_only;
    std::optional<int> user_limit;
};

// The channel with the changes applied; refuses values out of range with a German error.
model::Channel withChanges(model::Channel channel, const ChannelChanges& changes);

// Changing a channel's settings: the owner and holders of MANAGE_CHANNELS may.
class ChannelSettings {
  public:
    explicit ChannelSettings(CommunityService& community) : community_(community) {}

    model::Channel update(const std::string& serverId, const std::string& channelId,
                          const std::string& userId, const ChannelChanges& changes);

  private:
    CommunityService& community_;
};

}  // namespace kestrun::domain
