#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Preferences.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;

// A user's notification levels and mutes, bookmarks and recent conversations. Levels apply to channels the
// user may see, mutes to servers the user belongs to.
class PreferenceService {
  public:
    PreferenceService(store::Database& database, AccessGuard& access);

    // A level whose `until` has passed is over: it is not reported and is removed.
    model::Mutes mutes(const std::string& userId);
    void setChannelLevel(const std::string& userId, const std::string& channelId, const std::string& level,
                         const std::optional<std::string>& until);
    void clearChannelLevel(const std::string& userId, const std::string& channelId);
    void muteServer(const std::string& userId, const std::string& serverId, bool muted);
    std::vector<model::Bookmark> bookmarks(const std::string& userId);
    std::vector<model::RecentConversation> recentConversations(const std::string& userId);

  private:
    AccessGuard& access_;
    store::Database& database_;
};

}  // namespace kestrun::domain
