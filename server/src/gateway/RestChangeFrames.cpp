// The frames of changes made through REST: members removed, channel settings, reactions, polls and pins.
#include "api/RecordJson.hpp"
#include "gateway/FrameJson.hpp"
#include "gateway/Gateway.hpp"

namespace kestrun::gateway {

// The frame holds the server's id and no member data, so the same frame fits every recipient.
void Gateway::membersChanged(const std::string& serverId) {
    hub_.toServer(serverId, frameOf({{"type", "refresh_members"}, {"serverId", serverId}}));
}

// The user is addressed by id instead of through the server, so the frame does not depend on them
// still counting as a member. The caller picks the frame type, which lets different kinds of
// removal share this path.
void Gateway::memberRemoved(const std::string& serverId, const std::string& userId,
                            const std::string& frameType) {
    hub_.toUsers({userId}, frameOf({{"type", frameType}, {"serverId", serverId}, {"memberId", userId}}));
    membershipChanged(serverId, userId, false);
}

// Goes to the channel's viewers, not to the whole server, since the frame carries the channel's
// settings.
void Gateway::channelUpdated(const model::Channel& channel) {
    hub_.toUsers(community_.viewers(channel),
                 frameOf({{"type", "channel_updated"}, {"channel", api::channelToJson(channel)}}));
}

// Sends the message's whole reaction list, not the single change. Nothing in it depends on the
// viewer, so all of them share one frame, unlike a poll.
void Gateway::reactionsChanged(const model::Channel& channel, const model::Message& message) {
    hub_.toUsers(community_.viewers(channel),
                 frameOf({{"type", "reaction_update"},
                          {"messageId", message.id},
                          {"reactions", api::reactionsToJson(message.reactions)}}));
}

void Gateway::pollChanged(const model::Channel& channel, const model::Message& message) {
    // A message without a poll sends nothing, and the dereference below relies on this check.
    if (!message.poll) return;
    // `voted_by_me` differs between viewers, so each online viewer gets a copy of their own.
    for (const auto& userId : hub_.onlineAmong(community_.viewers(channel))) {
        hub_.toUsers({userId}, frameOf({{"type", "poll_update"},
                                        {"messageId", message.id},
                                        {"poll", api::pollToJson(*message.poll, userId)}}));
    }
}

// The two types share one shape: `pinned` false gives `message_unpinned` with the same
// `messageId`.
void Gateway::pinChanged(const model::Channel& channel, const std::string& messageId, bool pinned) {
    hub_.toUsers(
        community_.viewers(channel),
        frameOf({{"type", pinned ? "message_pinned" : "message_unpinned"}, {"messageId", messageId}}));
}

}  // namespace kestrun::gateway
