#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/Community.hpp"
#include "model/Forum.hpp"
#include "model/Messages.hpp"
#include "model/User.hpp"

// What changed, as the domain announces it after storing it. Each change names the records involved; who
// learns of it is decided by whoever listens.
namespace kestrun::model::change {

struct MessageCreated {
    Channel channel;
    Message message;
    // Members named with "@name" in another letter case than theirs, the author left out.
    std::vector<std::string> mentioned_user_ids;
};

// Where a changed message lives: a channel, or the conversation of two users.
struct MessagePlace {
    std::optional<Channel> channel;
    std::pair<std::string, std::string> conversation;  // sender and receiver of a direct message
};

struct MessageEdited {
    MessagePlace place;
    std::string message_id;
    std::string content;
    std::string edited_at;
};

struct MessageDeleted {
    MessagePlace place;
    std::string message_id;
};

struct DirectMessageCreated {
    DirectMessage message;
};

struct ReactionsChanged {
    Channel channel;
    Message message;
};

struct PollChanged {
    Channel channel;
    Message message;
};

struct PinChanged {
    Channel channel;
    std::string message_id;
    bool pinned = false;
};

struct ChannelCreated {
    Channel channel;
};

struct ChannelUpdated {
    Channel channel;
};

// The channel is gone, with all it held; `overwrites` are those it had, so that exactly the members who
// could see it hear of it.
struct ChannelDeleted {
    Channel channel;
    std::vector<PermissionOverwrite> overwrites;
};

// The channel itself is unchanged, but who sees it is not (roles, member roles or overwrites changed).
struct ChannelSightChanged {
    Channel channel;
    std::vector<std::string> gained_user_ids;
    std::vector<std::string> lost_user_ids;
};

struct CategoryCreated {
    Category category;
};

// A new name; the category keeps its place.
struct CategoryUpdated {
    Category category;
};

// The category is gone; its channels are below all categories now, after those that were there before.
struct CategoryDeleted {
    std::string server_id;
    std::string category_id;
};

struct MemberJoined {
    std::string server_id;
    std::string user_id;
};

struct MemberLeft {
    enum class Cause { Left, Kicked, Banned };
    std::string server_id;
    std::string user_id;
    Cause cause = Cause::Left;
};

// Something shown in the member list changed (a nickname, a role).
struct MembersChanged {
    std::string server_id;
};

// The order changed; the member who changed it has it already.
struct ChannelsReordered {
    std::string server_id;
    std::string by_user_id;
};

struct CategoriesReordered {
    std::string server_id;
    std::string by_user_id;
};

struct ServerUpdated {
    Server server;
};

// The server is gone with all it held; who were its members and which channels it had.
struct ServerDeleted {
    std::string server_id;
    std::vector<std::string> member_ids;
    std::vector<std::string> channel_ids;
};

// A user asked another to be friends; the addressee hears of it.
struct FriendRequested {
    std::string requester_id;
    std::string addressee_id;
};

// The addressee accepted; the one who asked hears of it.
struct FriendAccepted {
    std::string requester_id;
    std::string addressee_id;
};

// An accepted friendship ended: removed by either friend, or by a block.
struct FriendshipEnded {
    std::string user_id;
    std::string other_id;
};

// A user blocked another: the two no longer see each other through their conversation.
struct UserBlocked {
    std::string blocker_id;
    std::string blocked_id;
};

// Fields of a user's record changed. `fields` names them as the record does. The members of the user's
// servers hear of it, and `contact_ids`: the user's friends and those with a direct conversation with the
// user.
struct UserUpdated {
    User user;
    std::vector<std::string> fields;
    std::vector<std::string> server_ids;
    std::vector<std::string> contact_ids;
    bool presence_hidden = false;
};

// The user now hides their presence from others, or shows it again.
struct PresenceVisibilityChanged {
    User user;
    bool hidden = false;
};

// A new post in the forum channel, as its author sees it (no upvotes yet, so as everyone sees it).
struct ForumPostCreated {
    Channel channel;
    ForumPost post;
};

// A user gave a post their upvote or took it back; `upvotes` is the post's count after it.
struct ForumPostUpvoted {
    Channel channel;
    std::string post_id;
    std::string user_id;
    bool upvoted = false;
    std::int64_t upvotes = 0;
};

// A reply in the thread of a post of the forum channel.
struct ForumReplyCreated {
    Channel channel;
    ThreadMessage message;
};

struct ForumPostPinned {
    Channel channel;
    std::string post_id;
    bool pinned = false;
};

struct ForumPostArchived {
    Channel channel;
    std::string post_id;
    bool archived = false;
};

// A server's event is gone: deleted, or over.
struct ServerEventRemoved {
    std::string server_id;
    std::string event_id;
};

}  // namespace kestrun::model::change

namespace kestrun::model {

using Change = std::variant<
    change::MessageCreated, change::MessageEdited, change::MessageDeleted, change::DirectMessageCreated,
    change::ReactionsChanged, change::PollChanged, change::PinChanged, change::ChannelCreated,
    change::ChannelUpdated, change::ChannelDeleted, change::ChannelSightChanged, change::CategoryCreated,
    change::CategoryUpdated, change::CategoryDeleted, change::MemberJoined, change::MemberLeft,
    change::MembersChanged, change::ChannelsReordered, change::CategoriesReordered, change::ServerUpdated,
    change::ServerDeleted, change::FriendRequested, change::FriendAccepted, change::FriendshipEnded,
    change::UserBlocked, change::UserUpdated, change::PresenceVisibilityChanged, change::ForumPostCreated,
    change::ForumPostUpvoted, change::ForumReplyCreated, change::ForumPostPinned, change::ForumPostArchived,
    change::ServerEventRemoved>;

}  // namespace kestrun::model
