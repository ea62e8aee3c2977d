#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrun::model {

// A channel's notification level for one user.
struct ChannelLevel {
    std::string channel_id;
    std::string level;  // "mentions" or "none"
    std::optional<std::string> until;
};

struct Mutes {
    std::vector<ChannelLevel> channels;  // only levels still in force
    std::vector<std::string> servers;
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

// One of a user's direct conversations with its newest message.
struct RecentConversation {
    std::string other_id;
    std::string username;
    std::optional<std::string> avatar;
    std::string last_message;
    std::string last_message_at;
    std::string last_sender_id;
};

}  // namespace kestrun::model
