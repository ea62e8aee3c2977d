#include "domain/MessageActions.hpp"

#include <algorithm>

#include "domain/ChatService.hpp"
#include "domain/Clock.hpp"
#include "domain/CommunityService.hpp"
#include "domain/Crypto.hpp"
#include "domain/DomainError.hpp"
#include "domain/PollRules.hpp"
#include "domain/ReactionEmoji.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const char* const kMessageNotFound = "Nachricht nicht gefunden.";

}  // namespace

MessageActions::MessageActions(store::Database& database, CommunityService& community, ChatService& chat)
    : community_(community), chat_(chat), messages_(database), actions_(database), preferences_(database) {}

ChannelMessage MessageActions::visibleMessage(const std::string& userId, const std::string& channelId,
                                              const std::string& messageId) {
    model::Channel channel = chat_.readableChannel(userId, channelId);
    auto message = messages_.find(messageId);
    if (!message || message->channel_id != channel.id)
        throw DomainError(ErrorKind::NotFound, kMessageNotFound);
    return {std::move(channel), std::move(*message)};
}

ChannelMessage MessageActions::visibleMessage(const std::string& userId, const std::string& messageId) {
    auto message = messages_.find(messageId);
    if (!message) throw DomainError(ErrorKind::NotFound, kMessageNotFound);
    try {
        return visibleMessage(userId, message->channel_id, messageId);
    } catch (const DomainError&) {
        // Whether the message exists is not revealed to someone who may not see its channel.
        throw DomainError(ErrorKind::NotFound, kMessageNotFound);
    }
}

ChannelMessage MessageActions::reread(const ChannelMessage& found) {
    auto message = messages_.find(found.message.id);
    if (!message) throw DomainError(ErrorKind::NotFound, kMessageNotFound);
    return {found.channel, std::move(*message)};
}

const model::Poll& MessageActions::pollOf(const ChannelMessage& found, const std::string& pollId) {
    if (!found.message.poll || found.message.poll->id != pollId) {
        throw DomainError(ErrorKind::NotFound, "Umfrage nicht gefunden.");
    }
    return *found.message.poll;
}

ChannelMessage MessageActions::toggleReaction(const std::string& userId, const std::string& channelId,
                                              const std::string& messageId, const std::string& emoji) {
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    if (!acceptableReactionEmoji(emoji)) {
        throw DomainError(ErrorKind::BadRequest,
                          "Als Reaktion geht nur ein Emoji oder :name: eines Server-Emojis.");
    }
    actions_.toggleReaction(messageId, emoji, userId);
    return reread(found);
}

ChannelMessage MessageActions::vote(const std::string& userId, const std::string& channelId,
                                    const std::string& messageId, const std::string& pollId,
                                    const std::string& optionId) {
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    const model::Poll& poll = pollOf(found, pollId);
    bool known = std::any_of(poll.options.begin(), poll.options.end(),
                             [&](const model::PollOption& option) { return option.id == optionId; });
    if (!known) throw DomainError(ErrorKind::NotFound, "Antwort nicht gefunden.");
    if (pollEnded(poll, std::chrono::system_clock::now())) {
        throw DomainError(ErrorKind::Forbidden, "Diese Umfrage ist beendet.");
    }
    actions_.vote(poll.id, userId, [&](const std::vector<std::string>& held) {
        return votesAfterClick(held, optionId, poll.allow_multiple);
    });
    return reread(found);
}

ChannelMessage MessageActions::closePoll(const std::string& userId, const std::string& channelId,
                                         const std::string& messageId, const std::string& pollId) {
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    const model::Poll& poll = pollOf(found, pollId);
    if (found.message.user_id != userId &&
        !has(community_.channelPermissions(found.channel, userId), permission::MANAGE_MESSAGES)) {
        throw DomainError(ErrorKind::Forbidden,
                          "Nur der Ersteller oder ein Moderator kann die Umfrage beenden.");
    }
    actions_.closePoll(poll.id);
    return reread(found);
}

std::vector<ChannelMessage> MessageActions::closeEndedPolls() {
    std::vector<ChannelMessage> closed;
    for (const std::string& messageId : actions_.closeEndedPolls(isoTimestamp())) {
        auto message = messages_.find(messageId);
        auto channel = message ? community_.channel(message->channel_id) : std::nullopt;
        if (channel) closed.push_back({std::move(*channel), std::move(*message)});
    }
    return closed;
}

ChannelMessage MessageActions::setPinned(const std::string& userId, const std::string& channelId,
                                         const std::string& messageId, bool pinned) {
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    if (!has(community_.channelPermissions(found.channel, userId), permission::MANAGE_MESSAGES)) {
        throw DomainError(ErrorKind::Forbidden, "Du darfst in diesem Kanal keine Nachrichten anpinnen.");
    }
    actions_.setPinned(messageId, pinned);
    found.message.pinned = pinned;
    return found;
}

std::vector<model::Message> MessageActions::around(const std::string& userId, const std::string& channelId,
                                                   const std::string& messageId) {
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    return messages_.around(found.channel.id, found.message.id, kAroundReach);
}

void MessageActions::report(const std::string& userId, const std::string& messageId,
                            const std::string& reason) {
    ChannelMessage found = visibleMessage(userId, messageId);
    std::string text = trim(reason);
    if (text.empty()) throw DomainError(ErrorKind::BadRequest, "Bitte gib einen Grund für die Meldung an.");
    if (codePointCount(text) > kMaxReportReason) {
        throw DomainError(ErrorKind::BadRequest, "Der Grund darf höchstens 1000 Zeichen lang sein.");
    }
    actions_.saveReport(found.message.id, userId, text, isoTimestamp());
}

void MessageActions::bookmark(const std::string& userId, const std::string& messageId) {
    ChannelMessage found = visibleMessage(userId, messageId);
    preferences_.addBookmark(userId, found.message.id, newUuid(), isoTimestamp());
}

}  // namespace kestrun::domain
