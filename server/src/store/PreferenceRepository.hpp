#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrun::store {

class Database;

struct ChannelLevel {
    std::string channel_id;
    std::string level;  // "mentions" or "none"
    std::optional<std::string> until;
};

struct Bookmark {
    std::string id;
    std::string message_id;
    std::string server_id;
    std::string channel_id;
    std::string channel_name;
    std::string username;
    std::optional<std::string> avatar;
    std::string content;
    std::string msg_created_at;
    std::optional<std::string> note;
};

struct RecentConversation {
    std::string other_id;
    std::string username;
    std::optional<std::string> avatar;
    std::string last_message;
    std::string last_message_at;
    std::string last_sender_id;
};

// What one user keeps for themselves: channel levels, muted servers, bookmarks, and the list of
// conversations.
class PreferenceRepository {
  public:
    explicit PreferenceRepository(Database& database) : database_(database) {}

    std::vector<ChannelLevel> channelLevels(const std::string& userId);
    void setChannelLevel(const std::string& userId, const ChannelLevel& level);
    void clearChannelLevel(const std::string& userId, const std::string& channelId);
    std::vector<std::string> mutedServers(const std::string& userId);
    void muteServer(const std::string& userId, const std::string& serverId);
    void unmuteServer(const std::string& userId, const std::string& serverId);
    std::vector<Bookmark> bookmarks(const std::string& userId);
    // Keeps the message among the user's bookmarks; one that is there already stays as it is.
    void addBookmark(const std::string& userId, const std::string& messageId, const std::string& bookmarkId,
                     const std::string& now);
    // The user's conversations, the latest first, each with its newest message.
    std::vector<RecentConversation> recentConversations(const std::string& userId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
