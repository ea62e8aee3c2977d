#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/CommunityService.hpp"
#include "store/PreferenceRepository.hpp"

namespace kestrun::domain {

struct Mutes {
    std::vector<store::ChannelLevel> channels;  // only levels still in force
    std::vector<std::string> servers;
};

// A user's notification levels and mutes, bookmarks and recent conversations. Levels apply to channels the
// user may see, mutes to servers the user belongs to.
class PreferenceService {
  public:
    PreferenceService(store::Database& database, CommunityService& community);

    // A level whose `until` has passed is over: it is not reported and is removed.
    Mutes mutes(const std::string& userId);
    void setChannelLevel(const std::string& userId, const std::string& channelId, const std::string& level,
                         const std::optional<std::string>& until);
    void clearChannelLevel(const std::string& userId, const std::string& channelId);
    void muteServer(const std::string& userId, const std::string& serverId, bool muted);
    std::vector<store::Bookmark> bookmarks(const std::string& userId);
    std::vector<store::RecentConversation> recentConversations(const std::string& userId);

  private:
    bool seesChannel(const std::string& userId, const std::string& channelId);
    void requireVisibleChannel(const std::string& userId, const std::string& channelId);

    CommunityService& community_;
    store::PreferenceRepository preferences_;
};

}  // namespace kestrun::domain
