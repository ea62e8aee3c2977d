#include "gateway/ChangeFrames.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <iterator>

#include "domain/AccessGuard.hpp"
#include "domain/PermissionCache.hpp"
#include "gateway/FrameJson.hpp"
#include "gateway/Hub.hpp"
#include "gateway/VoicePresence.hpp"
#include "wire/ForumJson.hpp"
#include "wire/RecordJson.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::gateway {
namespace {

// To a channel's change: the connections of the server's online members who may see the channel.
void toViewers(Hub& hub, domain::AccessGuard& access, const model::Channel& channel, const Frame& frame) {
    domain::ChannelAudience audience = access.audience(channel);
    hub.toServerWhere(channel.server_id, frame,
                      [&](const std::string& userId) { return audience.sees(userId); });
}

// A channel appears in, or leaves, the recipient's channel list.
Frame channelCreatedFrame(const model::Channel& channel) {
    return frameOf({{"type", "channel_created"},
                    {"serverId", channel.server_id},
                    {"channel", wire::channelToJson(channel)}});
}

Frame channelDeletedFrame(const model::Channel& channel) {
    return frameOf({{"type", "channel_deleted"}, {"serverId", channel.server_id}, {"channelId", channel.id}});
}

void toPlace(Hub& hub, const model::change::MessagePlace& place, const Frame& frame) {
    if (place.channel) {
        hub.toFollowers(place.channel->id, frame);
    } else {
        hub.toUsers({place.conversation.first, place.conversation.second}, frame);
    }
}

// The users of `after` who are not in `before`; both sorted, as the hub answers them.
std::vector<std::string> newcomers(const std::vector<std::string>& before,
                                   const std::vector<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

}  // namespace

void ChangeFrames::publish(const model::Change& change) {
    try {
        std::visit(*this, change);
    } catch (const std::exception& error) {
        // The change is stored; a failure to tell connections about it must not undo the request.
        spdlog::error("telling connections about a change failed: {}", error.what());
    }
}

void ChangeFrames::operator()(const model::change::MessageCreated& change) {
    const model::Channel& channel = change.channel;
    domain::ChannelAudience audience = access_.audience(channel);
    // A new message carries no votes, so nothing in it depends on the viewer: one text for everyone.
    boost::json::object message = wire::messageToJson(change.message, "");
    hub_.toServerWhere(channel.server_id, frameOf({{"type", "new_message"}, {"message", message}}),
                       [&](const std::string& userId) { return audience.sees(userId); });
    std::vector<std::string> mentioned;
    for (const auto& userId : change.mentioned_user_ids) {
        if (audience.sees(userId)) mentioned.push_back(userId);
    }
    if (mentioned.empty()) return;
    // A connection that follows the channel shows the message already; a mention there would count it
    // unread.
    hub_.toUsersElsewhere(mentioned, channel.id,
                          frameOf({{"type", "mention"}, {"channelId", channel.id}, {"message", message}}));
}

void ChangeFrames::operator()(const model::change::MessageEdited& change) {
    toPlace(
        hub_, change.place,
        frameOf(
            {{"type", "message_edited"},
             {"message",
              {{"id", change.message_id}, {"content", change.content}, {"edited_at", change.edited_at}}}}));
}

void ChangeFrames::operator()(const model::change::MessageDeleted& change) {
    toPlace(hub_, change.place, frameOf({{"type", "message_deleted"}, {"messageId", change.message_id}}));
}

// The first message between two who did not see each other lets each see the other's presence.
void ChangeFrames::operator()(const model::change::DirectMessageCreated& change) {
    const std::string& senderId = change.message.sender_id;
    const std::string& receiverId = change.message.receiver_id;
    bool saw = hub_.see(senderId, receiverId);
    hub_.setPartners(senderId, receiverId, true);
    hub_.toUsers({senderId, receiverId},
                 frameOf({{"type", "new_dm"}, {"message", wire::directMessageToJson(change.message)}}));
    if (saw || !hub_.see(senderId, receiverId)) return;
    for (auto [userId, otherId] : {std::pair{senderId, receiverId}, std::pair{receiverId, senderId}}) {
        if (auto presence = hub_.visiblePresence(otherId)) {
            hub_.toUsers({userId}, std::make_shared<const std::string>(
                                       "{\"type\":\"user_online\",\"user\":" + *presence + "}"));
        }
    }
}

void ChangeFrames::operator()(const model::change::ReactionsChanged& change) {
    toViewers(hub_, access_, change.channel,
              frameOf({{"type", "reaction_update"},
                       {"messageId", change.message.id},
                       {"reactions", wire::reactionsToJson(change.message.reactions)}}));
}

void ChangeFrames::operator()(const model::change::PollChanged& change) {
    if (!change.message.poll) return;
    domain::ChannelAudience audience = access_.audience(change.channel);
    // `voted_by_me` differs between viewers, so each online viewer gets a copy of their own.
    for (const auto& userId : hub_.onlineMembers(change.channel.server_id)) {
        if (!audience.sees(userId)) continue;
        hub_.toUsers({userId}, frameOf({{"type", "poll_update"},
                                        {"messageId", change.message.id},
                                        {"poll", wire::pollToJson(*change.message.poll, userId)}}));
    }
}

void ChangeFrames::operator()(const model::change::PinChanged& change) {
    toViewers(hub_, access_, change.channel,
              frameOf({{"type", change.pinned ? "message_pinned" : "message_unpinned"},
                       {"messageId", change.message_id}}));
}

void ChangeFrames::operator()(const model::change::ChannelCreated& change) {
    toViewers(hub_, access_, change.channel, channelCreatedFrame(change.channel));
}

void ChangeFrames::operator()(const model::change::ChannelUpdated& change) {
    toViewers(hub_, access_, change.channel,
              frameOf({{"type", "channel_updated"}, {"channel", wire::channelToJson(change.channel)}}));
}

void ChangeFrames::operator()(const model::change::ChannelDeleted& change) {
    const model::Channel& channel = change.channel;
    voice_.leaveChannel(channel.id);
    domain::ChannelAudience audience = access_.audience(channel, change.overwrites);
    hub_.toServerWhere(channel.server_id, channelDeletedFrame(channel),
                       [&](const std::string& userId) { return audience.sees(userId); });
}

// Those who now see the channel add it to their list, those who no longer do drop it, as if it had just been
// made or deleted.
void ChangeFrames::operator()(const model::change::ChannelSightChanged& change) {
    const model::Channel& channel = change.channel;
    if (!change.gained_user_ids.empty()) hub_.toUsers(change.gained_user_ids, channelCreatedFrame(channel));
    if (change.lost_user_ids.empty()) return;
    // Nothing more of the channel reaches them: no message edits while they still have it open, no voice.
    hub_.usersLostChannel(change.lost_user_ids, channel.id);
    for (const auto& userId : change.lost_user_ids) {
        if (voice_.sitsIn(userId, channel.id)) voice_.leave(userId);
    }
    hub_.toUsers(change.lost_user_ids, channelDeletedFrame(channel));
}

void ChangeFrames::operator()(const model::change::CategoryCreated& change) {
    hub_.toServer(change.category.server_id, frameOf({{"type", "category_created"},
                                                      {"serverId", change.category.server_id},
                                                      {"category", wire::categoryToJson(change.category)}}));
}

void ChangeFrames::operator()(const model::change::CategoryUpdated& change) {
    hub_.toServer(change.category.server_id, frameOf({{"type", "category_updated"},
                                                      {"serverId", change.category.server_id},
                                                      {"category", wire::categoryToJson(change.category)}}));
}

void ChangeFrames::operator()(const model::change::CategoryDeleted& change) {
    hub_.toServer(change.server_id, frameOf({{"type", "category_deleted"},
                                             {"serverId", change.server_id},
                                             {"categoryId", change.category_id}}));
}

// Those who see each other only through this server start to see each other's presence: the newcomer gets
// them in one list, each of them the newcomer.
void ChangeFrames::operator()(const model::change::MemberJoined& change) {
    std::vector<std::string> before = hub_.presenceWatchers(change.user_id);
    hub_.userJoinedServer(change.user_id, change.server_id);
    std::vector<std::string> met = newcomers(before, hub_.presenceWatchers(change.user_id));
    if (!met.empty()) {
        std::string users = "[";
        for (const auto& userId : met) {
            if (auto presence = hub_.visiblePresence(userId))
                users += (users.size() > 1 ? "," : "") + *presence;
        }
        if (users.size() > 1)
            hub_.toUsers({change.user_id}, std::make_shared<const std::string>(
                                               "{\"type\":\"online_users_list\",\"users\":" + users + "]}"));
        if (auto presence = hub_.visiblePresence(change.user_id))
            hub_.toUsers(met, std::make_shared<const std::string>(
                                  "{\"type\":\"user_online\",\"user\":" + *presence + "}"));
    }
    (*this)(model::change::MembersChanged{change.server_id});
}

void ChangeFrames::operator()(const model::change::MemberLeft& change) {
    using Cause = model::change::MemberLeft::Cause;
    if (change.cause != Cause::Left) {
        const char* type = change.cause == Cause::Kicked ? "member_kicked" : "member_banned";
        hub_.toUsers({change.user_id},
                     frameOf({{"type", type}, {"serverId", change.server_id}, {"memberId", change.user_id}}));
    }
    std::vector<std::string> before = hub_.presenceWatchers(change.user_id);
    hub_.userLeftServer(change.user_id, change.server_id);
    // Those who saw each other only through this server lose sight of each other's presence.
    std::vector<std::string> parted = newcomers(hub_.presenceWatchers(change.user_id), before);
    if (!parted.empty()) {
        hub_.toUsers(parted, frameOf({{"type", "user_offline"}, {"userId", change.user_id}}));
        for (const auto& userId : parted)
            hub_.toUsers({change.user_id}, frameOf({{"type", "user_offline"}, {"userId", userId}}));
    }
    voice_.leaveServer(change.user_id, change.server_id);
    (*this)(model::change::MembersChanged{change.server_id});
    // The one who left is no longer among the server's members, yet their list must go too.
    hub_.toUsers({change.user_id}, frameOf({{"type", "refresh_members"}, {"serverId", change.server_id}}));
}

void ChangeFrames::operator()(const model::change::MembersChanged& change) {
    hub_.toServer(change.server_id, frameOf({{"type", "refresh_members"}, {"serverId", change.server_id}}));
}

void ChangeFrames::operator()(const model::change::ChannelsReordered& change) {
    hub_.toServer(change.server_id, frameOf({{"type", "channels_reordered"}, {"serverId", change.server_id}}),
                  change.by_user_id);
}

void ChangeFrames::operator()(const model::change::CategoriesReordered& change) {
    hub_.toServer(change.server_id,
                  frameOf({{"type", "categories_reordered"}, {"serverId", change.server_id}}),
                  change.by_user_id);
}

void ChangeFrames::operator()(const model::change::ServerUpdated& change) {
    hub_.toServer(change.server.id,
                  frameOf({{"type", "server_updated"}, {"server", wire::serverToJson(change.server)}}));
}

// Each former member's client drops the server as after a kick; nobody is left to refresh a member list.
void ChangeFrames::operator()(const model::change::ServerDeleted& change) {
    for (const std::string& channelId : change.channel_ids) voice_.leaveChannel(channelId);
    hub_.toUsers(change.member_ids, frameOf({{"type", "server_deleted"}, {"serverId", change.server_id}}));
    for (const std::string& userId : change.member_ids) hub_.userLeftServer(userId, change.server_id);
}

void ChangeFrames::operator()(const model::change::FriendRequested& change) {
    hub_.toUsers({change.addressee_id},
                 frameOf({{"type", "friend_request"}, {"userId", change.requester_id}}));
}

// New friends see each other online from now on, whether or not they share a server.
void ChangeFrames::operator()(const model::change::FriendAccepted& change) {
    hub_.toUsers({change.requester_id},
                 frameOf({{"type", "friend_accepted"}, {"userId", change.addressee_id}}));
    hub_.setFriends(change.requester_id, change.addressee_id, true);
    for (auto [userId, otherId] : {std::pair{change.requester_id, change.addressee_id},
                                   std::pair{change.addressee_id, change.requester_id}}) {
        if (auto presence = hub_.visiblePresence(otherId)) {
            hub_.toUsers({userId}, std::make_shared<const std::string>(
                                       "{\"type\":\"user_online\",\"user\":" + *presence + "}"));
        }
    }
}

// Former friends who share no server lose sight of each other's presence.
void ChangeFrames::operator()(const model::change::FriendshipEnded& change) {
    if (hub_.setFriends(change.user_id, change.other_id, false)) return;
    hub_.toUsers({change.user_id}, frameOf({{"type", "user_offline"}, {"userId", change.other_id}}));
    hub_.toUsers({change.other_id}, frameOf({{"type", "user_offline"}, {"userId", change.user_id}}));
}

// The changed fields go to the user's server mates, friends, conversation partners and own sessions; the
// address never leaves with them. Others read a user who hides their presence as offline whatever status is
// chosen.
void ChangeFrames::operator()(const model::change::UserUpdated& change) {
    boost::json::object record = wire::userToJson(change.user, wire::EmailField::Omit);
    hub_.setPresence(change.user.id, boost::json::serialize(wire::presenceToJson(change.user)));
    boost::json::object changed{{"id", change.user.id}};
    for (const std::string& field : change.fields) {
        if (const auto* value = record.if_contains(field)) changed[field] = *value;
    }
    hub_.toUsers({change.user.id}, frameOf({{"type", "user_updated"}, {"user", changed}}));
    if (change.presence_hidden && changed.contains("status")) changed["status"] = "offline";
    hub_.toServersAnd(change.server_ids, change.contact_ids, change.user.id,
                      frameOf({{"type", "user_updated"}, {"user", changed}}));
}

// Who blocked or was blocked and saw the other only through their conversation sees them offline.
void ChangeFrames::operator()(const model::change::UserBlocked& change) {
    bool saw = hub_.see(change.blocker_id, change.blocked_id);
    hub_.setPartners(change.blocker_id, change.blocked_id, false);
    if (!saw || hub_.see(change.blocker_id, change.blocked_id)) return;
    hub_.toUsers({change.blocker_id}, frameOf({{"type", "user_offline"}, {"userId", change.blocked_id}}));
    hub_.toUsers({change.blocked_id}, frameOf({{"type", "user_offline"}, {"userId", change.blocker_id}}));
}

// To the others the user goes offline, or comes online again, as if the connection had closed or opened.
void ChangeFrames::operator()(const model::change::PresenceVisibilityChanged& change) {
    boost::json::object record = wire::presenceToJson(change.user);
    if (!hub_.setHidden(change.user.id, change.hidden)) return;
    if (change.hidden) {
        hub_.toPresenceWatchers(change.user.id,
                                frameOf({{"type", "user_offline"}, {"userId", change.user.id}}));
    } else {
        hub_.toPresenceWatchers(change.user.id,
                                frameOf({{"type", "user_online"}, {"user", std::move(record)}}));
    }
}

// The forum's post list follows its posts live: those who have the forum open get
//   "forum_post_created"  {channelId, post}                         a new post, as the list shows it;
//   "forum_post_upvoted"  {channelId, threadId, upvotes, userId, upvoted}  a post's new count; `upvoted` is
//                          the voter's own state, for the voter's other windows;
//   "new_thread_message"  {threadId, message}                       a reply (the list counts it);
// and every member who sees the forum gets "forum_post_pinned" and "forum_post_archived".
void ChangeFrames::operator()(const model::change::ForumPostCreated& change) {
    hub_.toFollowers(change.channel.id, frameOf({{"type", "forum_post_created"},
                                                 {"channelId", change.channel.id},
                                                 {"post", wire::forumPostToJson(change.post)}}));
}

void ChangeFrames::operator()(const model::change::ForumPostUpvoted& change) {
    hub_.toFollowers(change.channel.id, frameOf({{"type", "forum_post_upvoted"},
                                                 {"channelId", change.channel.id},
                                                 {"threadId", change.post_id},
                                                 {"upvotes", change.upvotes},
                                                 {"userId", change.user_id},
                                                 {"upvoted", change.upvoted}}));
}

// Those who have the forum open show the reply; the author's own sessions need it even when elsewhere.
void ChangeFrames::operator()(const model::change::ForumReplyCreated& change) {
    hub_.toFollowersAnd(change.channel.id, {change.message.user_id},
                        frameOf({{"type", "new_thread_message"},
                                 {"threadId", change.message.post_id},
                                 {"message", wire::threadMessageToJson(change.message)}}));
}

void ChangeFrames::operator()(const model::change::ForumPostPinned& change) {
    toViewers(
        hub_, access_, change.channel,
        frameOf({{"type", "forum_post_pinned"}, {"threadId", change.post_id}, {"pinned", change.pinned}}));
}

void ChangeFrames::operator()(const model::change::ForumPostArchived& change) {
    toViewers(
        hub_, access_, change.channel,
        frameOf(
            {{"type", "forum_post_archived"}, {"threadId", change.post_id}, {"archived", change.archived}}));
}

// Every member's open events view of the server drops the event, whether it was deleted or is over.
void ChangeFrames::operator()(const model::change::ServerEventRemoved& change) {
    hub_.toServer(
        change.server_id,
        frameOf({{"type", "event_cancelled"}, {"serverId", change.server_id}, {"eventId", change.event_id}}));
}

}  // namespace kestrun::gateway
