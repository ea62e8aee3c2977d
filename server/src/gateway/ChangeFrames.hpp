/*
 * Maps announced domain changes to websocket frames by visiting a variant: publish hands the
 * change to std::visit, which picks the call operator for its type. That operator updates the
 * hub's or the voice state where the change calls for it and sends the frames through the hub. A
 * change type without a matching overload does not compile, so a new one needs its operator here.
 */
#pragma once

#include "domain/ChangeSink.hpp"

namespace kestrun::domain {
class AccessGuard;
}

namespace kestrun::gateway {

class Hub;
class VoicePresence;

// Turns each change the domain announces into its frame and picks who receives it. Recipients of a
// channel's change are the server's online members who may see the channel, judged on the cached
// standings, so no change costs a scan of the server's members.
class ChangeFrames : public domain::ChangeSink {
  public:
    ChangeFrames(Hub& hub, VoicePresence& voice, domain::AccessGuard& access)
        : hub_(hub), voice_(voice), access_(access) {}

    // Runs on the caller's thread. A std::exception from a handler is logged and not passed on, so
    // frames sent before the failure stay sent while the later ones are skipped.
    void publish(const model::Change& change) override;

    void operator()(const model::change::MessageCreated& change);
    void operator()(const model::change::MessageEdited& change);
    void operator()(const model::change::MessageDeleted& change);
    void operator()(const model::change::DirectMessageCreated& change);
    void operator()(const model::change::ReactionsChanged& change);
    void operator()(const model::change::PollChanged& change);
    void operator()(const model::change::PinChanged& change);
    void operator()(const model::change::ChannelCreated& change);
    void operator()(const model::change::ChannelUpdated& change);
    void operator()(const model::change::ChannelDeleted& change);
    void operator()(const model::change::ChannelSightChanged& change);
    void operator()(const model::change::CategoryCreated& change);
    void operator()(const model::change::CategoryUpdated& change);
    void operator()(const model::change::CategoryDeleted& change);
    // Compares the presence watchers before and after the hub learns of the join: with {a, b}
    // before and {a, b, c} after, only c is newly met. The first reading must therefore come
    // before userJoinedServer. Ends by running the MembersChanged handler.
    void operator()(const model::change::MemberJoined& change);
    void operator()(const model::change::MemberLeft& change);
    void operator()(const model::change::MembersChanged& change);
    void operator()(const model::change::ChannelsReordered& change);
    void operator()(const model::change::CategoriesReordered& change);
    void operator()(const model::change::ServerUpdated& change);
    void operator()(const model::change::ServerDeleted& change);
    void operator()(const model::change::FriendRequested& change);
    void operator()(const model::change::FriendAccepted& change);
    void operator()(const model::change::FriendshipEnded& change);
    void operator()(const model::change::UserBlocked& change);
    void operator()(const model::change::UserUpdated& change);
    void operator()(const model::change::PresenceVisibilityChanged& change);
    void operator()(const model::change::ForumPostCreated& change);
    void operator()(const model::change::ForumPostUpvoted& change);
    void operator()(const model::change::ForumReplyCreated& change);
    void operator()(const model::change::ForumPostPinned& change);
    void operator()(const model::change::ForumPostArchived& change);
    void operator()(const model::change::ServerEventRemoved& change);

  private:
    // The three references are not owned, so their objects must outlive this one.
    Hub& hub_;
    VoicePresence& voice_;
    domain::AccessGuard& access_;
};

}  // namespace kestrun::gateway
