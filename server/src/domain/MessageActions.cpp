/*
 * Carries out what a user does with a message, starting in nearly every method from a check that
 * the user may see its channel. Reactions, votes and closing a poll then write, read the message
 * again and publish that fresh copy, so listeners get the state after the change. Pinning
 * publishes only the id and the new flag, while reports and bookmarks are stored without an
 * announcement. Closing polls whose time is up runs without a user and therefore without access
 * checks.
 */
#include "domain/MessageActions.hpp"

#include <algorithm>

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/MemberTimeout.hpp"
#include "domain/Permissions.hpp"
#include "domain/PollRules.hpp"
#include "domain/ReactionEmoji.hpp"
#include "domain/ReactionRoles.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/MessageActionRepository.hpp"
#include "store/MessageRepository.hpp"
#include "store/PreferenceRepository.hpp"

namespace kestrun::domain {
using refusal_text::kMessageNotFound;

MessageActions::MessageActions(store::Database& database, AccessGuard& access, ChangeSink& changes,
                               ReactionRoles& reactionRoles)
    : access_(access), changes_(changes), reactionRoles_(reactionRoles), database_(database) {}

// The channel right is checked before the message is looked up, so someone without access learns
// nothing about the id. Comparing the channel ids matters because the right was checked for the
// named channel only: without it, a message of a hidden channel could be reached by naming a
// visible one.
MessageActions::ChannelMessage MessageActions::visibleMessage(const std::string& userId,
                                                              const std::string& channelId,
                                                              const std::string& messageId) {
    store::MessageRepository messages(database_);
    model::Channel channel = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS).channel;
    auto message = messages.find(messageId);
    if (!message || message->channel_id != channel.id) throw Refusal(RefusalKind::NotFound, kMessageNotFound);
    return {std::move(channel), std::move(*message)};
}

// Finds the channel from the message itself and leaves the access check to the other overload. Any
// refusal from there becomes the same "not found" that an unknown id gets.
MessageActions::ChannelMessage MessageActions::visibleMessage(const std::string& userId,
                                                              const std::string& messageId) {
    store::MessageRepository messages(database_);
    auto message = messages.find(messageId);
    if (!message) throw Refusal(RefusalKind::NotFound, kMessageNotFound);
    try {
        return visibleMessage(userId, message->channel_id, messageId);
    } catch (const Refusal&) {
        // Whether the message exists is not revealed to someone who may not see its channel.
        throw Refusal(RefusalKind::NotFound, kMessageNotFound);
    }
}

// The message in `found` was loaded before the write and still shows the old reactions or votes.
// If the message was deleted in the meantime this refuses, and the caller then publishes nothing.
MessageActions::ChannelMessage MessageActions::reread(const ChannelMessage& found) {
    store::MessageRepository messages(database_);
    auto message = messages.find(found.message.id);
    if (!message) throw Refusal(RefusalKind::NotFound, kMessageNotFound);
    return {found.channel, std::move(*message)};
}

// Returns a reference into `found`, so `found` must outlive every use of the poll. A poll id that
// belongs to another message is refused like an unknown one.
const model::Poll& MessageActions::pollOf(const ChannelMessage& found, const std::string& pollId) {
    if (!found.message.poll || found.message.poll->id != pollId) {
        throw Refusal(RefusalKind::NotFound, "Umfrage nicht gefunden.");
    }
    return *found.message.poll;
}

// The checks run before the toggle, since the toggle already writes.
void MessageActions::toggleReaction(const std::string& userId, const std::string& channelId,
                                    const std::string& messageId, const std::string& emoji) {
    store::MessageActionRepository actions(database_);
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    refuseWhileTimedOut(database_, found.channel.server_id, userId);
    if (!acceptableReactionEmoji(emoji)) {
        throw Refusal(RefusalKind::BadRequest,
                      "Als Reaktion geht nur ein Emoji oder :name: eines Server-Emojis.");
    }
    bool reacting = actions.toggleReaction(messageId, emoji, userId);
    ChannelMessage changed = reread(found);
    changes_.publish(model::change::ReactionsChanged{changed.channel, changed.message});
    // `reacting` is what the toggle reported, so the role handling follows the stored state
    // instead of guessing it from the request. It comes last: the reaction is stored and announced
    // by then, whatever happens to the role.
    reactionRoles_.reacted(found.channel.server_id, messageId, emoji, userId, reacting);
}

void MessageActions::vote(const std::string& userId, const std::string& channelId,
                          const std::string& messageId, const std::string& pollId,
                          const std::string& optionId) {
    store::MessageActionRepository actions(database_);
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    // A vote speaks in the channel like a reaction: not while timed out.
    refuseWhileTimedOut(database_, found.channel.server_id, userId);
    const model::Poll& poll = pollOf(found, pollId);
    // The option is looked for in this very poll, so an id taken from another poll cannot be voted
    // for.
    bool known = std::any_of(poll.options.begin(), poll.options.end(),
                             [&](const model::PollOption& option) { return option.id == optionId; });
    if (!known) throw Refusal(RefusalKind::NotFound, "Antwort nicht gefunden.");
    // The end is compared with the clock on each vote, so a poll refuses votes once its time is
    // up, even before `closeEndedPolls` has got to it.
    if (pollEnded(poll, std::chrono::system_clock::now())) {
        throw Refusal(RefusalKind::Forbidden, "Diese Umfrage ist beendet.");
    }
    // The new votes are worked out inside the repository call, from the votes it hands over as
    // held by this user, and not from `found`, which was loaded earlier.
    actions.vote(poll.id, userId, [&](const std::vector<std::string>& held) {
        return votesAfterClick(held, optionId, poll.allow_multiple);
    });
    ChannelMessage changed = reread(found);
    changes_.publish(model::change::PollChanged{changed.channel, changed.message});
}

void MessageActions::closePoll(const std::string& userId, const std::string& channelId,
                               const std::string& messageId, const std::string& pollId) {
    store::MessageActionRepository actions(database_);
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    const model::Poll& poll = pollOf(found, pollId);
    // The author passes on the first comparison; only for others are the channel's permission bits
    // needed. Unlike voting, closing is not refused during a timeout.
    if (found.message.user_id != userId &&
        !has(access_.channelBits(found.channel, userId), permission::MANAGE_MESSAGES)) {
        throw Refusal(RefusalKind::Forbidden,
                      "Nur der Ersteller oder ein Moderator kann die Umfrage beenden.");
    }
    actions.closePoll(poll.id);
    ChannelMessage changed = reread(found);
    changes_.publish(model::change::PollChanged{changed.channel, changed.message});
}

// Meant to be called repeatedly, with the current time deciding which polls are due. The
// repository closes them and returns the ids of their messages; each is then loaded and announced.
std::size_t MessageActions::closeEndedPolls() {
    store::MessageRepository messages(database_);
    store::MessageActionRepository actions(database_);
    std::size_t closed = 0;
    for (const std::string& messageId : actions.closeEndedPolls(isoTimestamp())) {
        auto message = messages.find(messageId);
        auto channel = message ? access_.channel(message->channel_id) : std::nullopt;
        // The message or its channel may be gone by now. Such a poll is skipped and not counted,
        // so the result is the number of announced polls and can be lower than the number of ids.
        if (!channel) continue;
        changes_.publish(model::change::PollChanged{std::move(*channel), std::move(*message)});
        ++closed;
    }
    return closed;
}

void MessageActions::setPinned(const std::string& userId, const std::string& channelId,
                               const std::string& messageId, bool pinned) {
    store::MessageActionRepository actions(database_);
    ChannelMessage found = visibleMessage(userId, channelId, messageId);
    // Seeing the message is not enough: `visibleMessage` asks only for SEE_CHANNELS, so the right
    // to manage is tested separately, for this channel.
    if (!has(access_.channelBits(found.channel, userId), permission::MANAGE_MESSAGES)) {
        throw Refusal(RefusalKind::Forbidden, "Du darfst in diesem Kanal keine Nachrichten anpinnen.");
    }
    actions.setPinned(messageId, pinned);
    found.message.pinned = pinned;
    changes_.publish(model::change::PinChanged{found.channel, found.message.id, pinned});
}

std::vector<model::Message> MessageActions::pins(const std::string& userId, const std::string& channelId) {
    store::MessageRepository messages(database_);
    model::Channel channel = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS).channel;
    return messages.pinned(channel.id);
}

std::vector<model::Message> MessageActions::around(const std::string& userId, const std::string& channelId,
                                                   const std::string& messageId) {
    store::MessageRepository messages(database_);
    model::Channel channel = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS).channel;
    // The page itself tells whether the channel holds the message: no lookup of it beforehand.
    auto page = messages.around(channel.id, messageId, kAroundReach);
    if (!page) throw Refusal(RefusalKind::NotFound, kMessageNotFound);
    return std::move(*page);
}

void MessageActions::report(const std::string& userId, const std::string& messageId,
                            const std::string& reason) {
    store::MessageActionRepository actions(database_);
    ChannelMessage found = visibleMessage(userId, messageId);
    // Trimmed before both checks, so a reason of blanks counts as missing and surrounding blanks
    // do not use up the 1000 characters. The limit counts code points, not bytes.
    std::string text = trim(reason);
    if (text.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Grund für die Meldung an.");
    if (codePointCount(text) > kMaxReportReason) {
        throw Refusal(RefusalKind::BadRequest, "Der Grund darf höchstens 1000 Zeichen lang sein.");
    }
    actions.saveReport(found.message.id, userId, text, isoTimestamp());
}

void MessageActions::bookmark(const std::string& userId, const std::string& messageId) {
    store::PreferenceRepository preferences(database_);
    ChannelMessage found = visibleMessage(userId, messageId);
    preferences.addBookmark(userId, found.message.id, newUuid(), isoTimestamp());
}

void MessageActions::removeBookmark(const std::string& userId, const std::string& messageId) {
    store::PreferenceRepository preferences(database_);
    // The repository tells whether there was a bookmark to remove; if not, the request is refused
    // rather than passed over silently.
    if (!preferences.removeBookmark(userId, messageId)) {
        throw Refusal(RefusalKind::NotFound, "Dieses Lesezeichen gibt es nicht.");
    }
}

}  // namespace kestrun::domain
