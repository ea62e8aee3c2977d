#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Preferences.hpp"

namespace kestrun::store {

class Database;

// What one user keeps for themselves: channel levels, muted servers, bookmarks, and the list of
// conversations.
class PreferenceRepository {
  public:
    explicit PreferenceRepository(Database& database) : database_(database) {}

    std::vector<model::ChannelLevel> channelLevels(const std::string& userId);
    void setChannelLevel(const std::string& userId, const model::ChannelLevel& level);
    void clearChannelLevel(const std::string& userId, const std::string& channelId);
    std::vector<std::string> mutedServers(const std::string& userId);
    void muteServer(const std::string& userId, const std::string& serverId);
    void unmuteServer(const std::string& userId, const std::string& serverId);
    std::vector<model::Bookmark> bookmarks(const std::string& userId);
    // Keeps the message among the user's bookmarks; one that is there already stays as it is.
    void addBookmark(const std::string& userId, const std::string& messageId, const std::string& bookmarkId,
                     const std::string& now);
    // Returns whether the user had bookmarked the message.
    bool removeBookmark(const std::string& userId, const std::string& messageId);
    // The user's conversations, the latest first, each with its newest message.
    std::vector<model::RecentConversation> recentConversations(const std::string& userId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
