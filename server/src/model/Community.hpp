#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ChannelType.hpp"
#include "model/User.hpp"

namespace kestrun::model {

struct Server {
    std::string id;
    std::string name;
    std::string description;
    std::optional<std::string> icon;
    std::optional<std::string> banner;
    int banner_height = 60;
    std::string invite_code;
    std::string owner_id;
    bool is_public = false;
    int member_count = 0;
    std::string updated_at;
};

struct Role {
    std::string id;
    std::string server_id;
    std::string name;
    std::string color = "#99aab5";
    std::int64_t permissions = 0;
    int position = 0;
    bool hoist = false;
    bool mentionable = false;
    std::optional<std::string> icon;

    // The role every member holds; recognised by its exact name.
    bool isEveryone() const { return name == "everyone"; }
};

struct Member {
    User user;
    std::vector<Role> roles;
    std::optional<std::string> timeout_until;
    std::optional<std::string> nickname;  // the member's name on this server, when set
};

// A user kept out of a server.
struct Ban {
    std::string id;
    std::string user_id;
    std::string username;
    std::string reason;
};

// The overview settings of a server as its owner saves them.
struct ServerChanges {
    std::string name;
    std::string description;
    int banner_height = 60;
};

struct Category {
    std::string id;
    std::string server_id;
    std::string name;
    int position = 0;
};

struct Channel {
    std::string id;
    std::string server_id;
    std::string name;
    ChannelType type = ChannelType::Text;
    std::optional<std::string> category_id;
    int position = 0;
    std::string topic;
    int slowmode_seconds = 0;
    bool is_nsfw = false;
    bool is_announcement = false;
    bool media_only = false;
    int user_limit = 0;
};

// Where a channel goes when the owner orders the list.
struct ChannelPlace {
    std::string id;
    int position = 0;
    std::optional<std::string> category_id;
};

struct CategoryPlace {
    std::string id;
    int position = 0;
};

// A channel as a member asks for it to be made.
struct NewChannel {
    std::string name;
    std::string type = "text";
    std::optional<std::string> category_id;
    bool is_announcement = false;
    bool media_only = false;
};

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

// The channels of a server one member may see, with the server's categories.
struct ChannelList {
    std::vector<Channel> channels;
    std::vector<Category> categories;
};

// A voice channel a member may enter, and whether its user limit applies to them.
struct VoiceEntry {
    Channel channel;
    bool ignores_limit = false;
};

// What a client needs to enter a voice channel's room on the voice server.
struct VoiceAccess {
    std::string token;
    std::string url;  // empty: the client connects to its own default
};

// Where a screen capture publishes into a voice room (WHIP), and the credential it presents there.
struct ScreenIngress {
    std::string whip_url;
    std::string bearer_token;
};

struct PermissionOverwrite {
    std::string role_id;
    std::int64_t allow = 0;
    std::int64_t deny = 0;
};

}  // namespace kestrun::model
