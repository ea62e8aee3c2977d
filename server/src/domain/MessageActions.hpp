#pragma once

#include <string>
#include <vector>

#include "model/Community.hpp"
#include "model/Messages.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class ReactionRoles;

// What members do with the messages they see: react, vote, close polls, pin, report, bookmark, and look at
// the messages around one. A message is addressed through its channel; one the user may not see, or one of
// another channel, is not found. Every change is announced to the change sink.
class MessageActions {
  public:
    static constexpr int kAroundReach = 50;
    static constexpr std::size_t kMaxReportReason = 1000;

    MessageActions(store::Database& database, AccessGuard& access, ChangeSink& changes,
                   ReactionRoles& reactionRoles);

    // On a message that binds the emoji to a role, the reaction also gives or takes that role.
    void toggleReaction(const std::string& userId, const std::string& channelId, const std::string& messageId,
                        const std::string& emoji);
    void vote(const std::string& userId, const std::string& channelId, const std::string& messageId,
              const std::string& pollId, const std::string& optionId);
    // The message's author, and whoever may manage messages in the channel (owner, administrators).
    void closePoll(const std::string& userId, const std::string& channelId, const std::string& messageId,
                   const std::string& pollId);
    // Closes the polls whose end has come; returns how many.
    std::size_t closeEndedPolls();
    // Whoever may manage messages in the channel (owner, administrators).
    void setPinned(const std::string& userId, const std::string& channelId, const std::string& messageId,
                   bool pinned);
    // The channel's pinned messages, oldest first.
    std::vector<model::Message> pins(const std::string& userId, const std::string& channelId);
    std::vector<model::Message> around(const std::string& userId, const std::string& channelId,
                                       const std::string& messageId);
    void report(const std::string& userId, const std::string& messageId, const std::string& reason);
    void bookmark(const std::string& userId, const std::string& messageId);
    // Removes the user's bookmark of the message, whether or not the user still sees it.
    void removeBookmark(const std::string& userId, const std::string& messageId);

  private:
    // A message with the channel it lives in.
    struct ChannelMessage {
        model::Channel channel;
        model::Message message;
    };

    ChannelMessage visibleMessage(const std::string& userId, const std::string& channelId,
                                  const std::string& messageId);
    // A message the user may see, wherever it lives.
    ChannelMessage visibleMessage(const std::string& userId, const std::string& messageId);
    const model::Poll& pollOf(const ChannelMessage& found, const std::string& pollId);
    ChannelMessage reread(const ChannelMessage& found);

    AccessGuard& access_;
    ChangeSink& changes_;
    ReactionRoles& reactionRoles_;
    store::Database& database_;
};

}  // namespace kestrun::domain
