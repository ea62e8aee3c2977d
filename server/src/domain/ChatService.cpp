/*
 * Takes channel messages, polls, webhook posts and direct messages through their checks, stores
 * and announces them, and serves history, edits, deletions and entry to voice channels. A member's
 * channel message passes the content checks, then writableChannel for rights, timeout and slow
 * mode, then screen for automatic moderation, and ends in store, which takes the slow-mode place,
 * inserts and publishes. Direct messages and webhook posts insert and publish on their own,
 * without slow mode or moderation. Refusals are thrown, so a check that returns has passed.
 * Storing comes before publishing throughout, because the sink expects changes that are already
 * stored.
 */
#include "domain/ChatService.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <cmath>

#include "domain/AccessGuard.hpp"
#include "domain/AutoMod.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/DirectMessagePolicy.hpp"
#include "domain/MemberTimeout.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

// One slow-mode count per member and channel.
std::string slowModeKey(const std::string& channelId, const std::string& userId) {
    // The early look in writableChannel and the admission in store must build the same key, or
    // they would count different things. Channel "c1" and member "u1" give "slowmode:c1:u1".
    return "slowmode:" + channelId + ":" + userId;
}

// The window in which one message is allowed: 10 seconds in the channel's settings become 10000 ms
// here. Both slow-mode steps pass this same length.
std::chrono::milliseconds slowModePause(const model::Channel& channel) {
    return std::chrono::seconds(channel.slowmode_seconds);
}

// Rounds the wait up to whole seconds and names at least one, so a client that waits as told does
// not come back too early: 2.3 s left reads as 3, and 0.2 s or nothing left reads as 1.
Refusal slowModeRefusal(const SharedLimit::Count& sent) {
    double left = std::chrono::duration<double>(sent.until_fewer).count();
    return Refusal::slowMode(std::max(1, static_cast<int>(std::ceil(left))));
}

std::string lower(std::string text) {
    // Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
    // negative values, which bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

const char* const kMediaOnly =
    "In diesem Kanal müssen Nachrichten ein Bild, ein Video oder ein GIF enthalten.";

void checkLength(const std::string& content) {
    checkText(content);
    // The limit is in code points, not bytes: 4000 times "ä" passes although it takes 8000 bytes
    // in UTF-8.
    if (codePointCount(content) > ChatService::kMaxContentLength)
        throw Refusal(RefusalKind::BadRequest, refusal_text::kMessageTooLong);
}

// Blank text counts as empty, so "  " is refused unless a file comes with it.
void checkNotEmpty(const std::string& content, bool withAttachment) {
    if (trim(content).empty() && !withAttachment)
        throw Refusal(RefusalKind::BadRequest, refusal_text::kEmptyMessage);
}

}  // namespace

bool acceptableAttachment(const model::Attachment& attachment, const media::UploadStore& uploads) {
    // The address must lead to a file the upload store knows. The two text limits are in bytes; an
    // empty MIME type and a size of 0 pass, an empty file name does not.
    return uploads.findUrl(attachment.url).has_value() && !attachment.filename.empty() &&
           attachment.filename.size() <= 255 && attachment.mimetype.size() <= 127 && attachment.size >= 0;
}

bool isGifAddress(const std::string& content) {
    std::string address = trim(content);
    // This grammar wants a scheme and takes neither blanks nor a "#" part, so an address with
    // other words beside it fails to parse and is no GIF address.
    auto parsed = boost::urls::parse_absolute_uri(address);
    if (!parsed) return false;
    std::string scheme = lower(std::string(parsed->scheme()));
    std::string host = lower(std::string(parsed->host()));
    if ((scheme != "http" && scheme != "https") || host.empty()) return false;
    for (const std::string service : {"tenor.com", "giphy.com"}) {
        // The dot in front keeps look-alike hosts out: "media.tenor.com" matches, "nottenor.com"
        // does not. For these services the path does not matter.
        if (host == service || host.ends_with("." + service)) return true;
    }
    return lower(std::string(parsed->path())).ends_with(".gif");
}

bool carriesMedia(const std::string& content, const std::optional<model::Attachment>& attachment,
                  const media::UploadStore& uploads) {
    // An attachment of another kind does not settle the answer: a PDF sent with a GIF address as
    // its text still counts as media through the last line.
    if (attachment) {
        auto stored = uploads.findUrl(attachment->url);
        if (stored &&
            (stored->served_type.starts_with("image/") || stored->served_type.starts_with("video/")))
            return true;
    }
    return isGifAddress(content);
}

// Starts a name at an "@" that opens the text or follows white space or "(", and ends it at white
// space or one of the listed signs. "(@anna, @bob.) x@y" gives "anna" and "bob"; "x@y" is passed
// over as part of a word. Repeated names stay in the list.
std::vector<std::string> mentionedNames(const std::string& content) {
    std::vector<std::string> names;
    for (std::size_t at = content.find('@'); at != std::string::npos; at = content.find('@', at + 1)) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(content[at - 1])) && content[at - 1] != '(')
            continue;
        std::size_t end = at + 1;
        while (end < content.size() && !std::isspace(static_cast<unsigned char>(content[end])) &&
               std::string(",;:!?()[]{}<>\"'*_~`").find(content[end]) == std::string::npos) {
            ++end;
        }
        // A sentence may end right after a name.
        while (end > at + 1 && content[end - 1] == '.') --end;
        // A lone "@", or one followed by nothing but dots, leaves no name and is dropped. Dots
        // inside a name survive: "@max.m." gives "max.m".
        if (end > at + 1) names.push_back(content.substr(at + 1, end - at - 1));
    }
    return names;
}

// The repositories and the audit trail are built on the one database. The guard, sink, upload
// store, moderation and both limits are held by reference, so they must outlive this service.
ChatService::ChatService(store::Database& database, AccessGuard& access, ChangeSink& changes,
                         const media::UploadStore& uploads, AutoMod& autoMod, SharedLimit& limits,
                         UsageLimits& usage)
    : access_(access),
      changes_(changes),
      uploads_(uploads),
      autoMod_(autoMod),
      messages_(database),
      users_(database),
      memberships_(database),
      people_(database),
      audit_(database),
      limits_(limits),
      usage_(usage) {}

void ChatService::checkAttachment(const std::optional<model::Attachment>& attachment) const {
    if (attachment && !acceptableAttachment(*attachment, uploads_))
        throw Refusal(RefusalKind::BadRequest, refusal_text::kUnusableAttachment);
}

// The gate for reading: history and missedSince take the channel it returns and check no rights of
// their own, so callers need to come through here first. A voice channel is answered like one that
// does not exist.
model::Channel ChatService::readableChannel(const std::string& userId, const std::string& channelId) {
    ChannelAccess access = access_.requireChannelRight(channelId, userId, permission::SEE_CHANNELS);
    if (access.channel.type == model::ChannelType::Voice)
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    return std::move(access.channel);
}

std::vector<model::Message> ChatService::history(const model::Channel& channel) {
    return messages_.latest(channel.id, kHistoryLimit);
}

std::optional<std::vector<model::Message>> ChatService::missedSince(const model::Channel& channel,
                                                                    const std::string& lastSeenId) {
    // Asks for one message beyond the limit to tell "exactly full" from "too many": 1000 missed
    // messages are returned, while 1001 rows mean there may be still more and give nullopt.
    auto missed = messages_.after(channel.id, lastSeenId, kMissedLimit + 1);
    if (!missed || missed->size() > static_cast<std::size_t>(kMissedLimit)) return std::nullopt;
    return missed;
}

ChatService::WritableChannel ChatService::writableChannel(const model::User& author,
                                                          const std::string& channelId) {
    // An unknown id and a channel that is not a text channel get the same refusal.
    auto channel = access_.channel(channelId);
    if (!channel || channel->type != model::ChannelType::Text)
        throw Refusal(RefusalKind::Forbidden, "In diesen Kanal kann man keine Nachrichten schreiben.");
    // Whether the channel is hidden or only closed to the author, the author reads the same.
    ChannelAudience audience = access_.audience(*channel);
    // These bits are the author's rights in this channel; the admin test below uses the
    // server-wide permissions instead, and ownership alone is enough for it.
    std::int64_t bits = audience.bits(author.id);
    if (!has(bits, permission::SEE_CHANNELS | permission::SEND_MESSAGES))
        throw Refusal(RefusalKind::Forbidden, "Du darfst in diesem Kanal nicht schreiben.");
    const model::MemberStanding& standing = audience.standing(author.id);
    bool admin = standing.owner || has(serverPermissions(standing), permission::ADMINISTRATOR);
    if (channel->is_announcement && !admin)
        throw Refusal(RefusalKind::Forbidden, "Nur Admins können in diesem Kanal schreiben.");
    refuseWhileTimedOut(memberships_, channel->server_id, author.id);
    // Slow mode paces members; the owner, administrators and message managers keep order and are not paced.
    bool paced = channel->slowmode_seconds > 0 && !admin && !has(bits, permission::MANAGE_MESSAGES);
    // Told early, before any other refusal; the place is taken when the message is stored.
    if (paced) {
        // This only looks and takes no place, so a message refused later, for instance by
        // moderation, does not start the pause. With a pause of 10 s and a message sent 4 s ago,
        // the count is 1 and the refusal names about 6 s.
        SharedLimit::Count sent = limits_.count(slowModeKey(channel->id, author.id), slowModePause(*channel));
        if (sent.events > 0) throw slowModeRefusal(sent);
    }
    // The channel is moved out last, since the key and the pause above still read it. The paced
    // flag travels along so that store does not have to work out the rights again.
    return {std::move(*channel), paced};
}

// Fills in the parts that plain messages and polls share; nothing is stored yet. Name and avatar
// are copied from the author as they are now.
model::Message ChatService::newMessage(const model::User& author, const model::Channel& channel,
                                       std::string content, const std::optional<std::string>& replyTo) {
    model::Message message;
    message.id = newUuid();
    message.channel_id = channel.id;
    message.user_id = author.id;
    message.username = author.username;
    message.avatar = author.avatar;
    message.content = std::move(content);
    message.created_at = isoTimestamp();
    if (replyTo) {
        auto answered = messages_.find(*replyTo);
        // A reply to an unknown message, or to one in another channel, is sent as an ordinary
        // message instead of being refused. The channel test also keeps the preview from carrying
        // text out of a channel the readers here may not see.
        if (answered && answered->channel_id == channel.id) {
            message.reply_to_id = answered->id;
            message.reply_message = model::ReplyPreview{answered->username, answered->content};
        }
    }
    return message;
}

// Called once per message, after the rights are settled and before anything is stored, so that
// messages refused for lack of rights do not reach the moderation's count.
void ChatService::screen(const model::Channel& channel, const std::string& authorId,
                         const std::string& content) {
    bool owner = access_.audience(channel).standing(authorId).owner;
    autoMod_.screenNewMessage(channel.server_id, authorId, owner, content);
}

model::Message ChatService::store(model::Message message, const WritableChannel& target,
                                  const std::string& authorId) {
    const model::Channel& channel = target.channel;
    // Two messages sent at once, on one node or on two, take one place: the second is refused.
    if (target.paced) {
        // Counting and taking the place happen in one call, which the early look in
        // writableChannel cannot offer: two messages may both pass that look, but the limit of 1
        // admits one of them here.
        auto admission = limits_.admit(slowModeKey(channel.id, authorId), slowModePause(channel), 1);
        if (!admission.admitted) throw slowModeRefusal(admission.count);
    }
    // The insert comes first: if it throws, nothing is announced, and listeners do not hear of a
    // message that is not in the store.
    messages_.insert(message);
    changes_.publish(
        model::change::MessageCreated{channel, message, mentionedElsewise(message, channel, authorId)});
    return message;
}

// Finds the members a client would miss: for a member "Anna", the text "hi @ANNA" matches in small
// letters but lacks the exact "@Anna", so her id is returned. With "hi @Anna" it is not. The
// author is left out, and a name written twice still yields one id, since the loop runs over
// members.
std::vector<std::string> ChatService::mentionedElsewise(const model::Message& message,
                                                        const model::Channel& channel,
                                                        const std::string& authorId) {
    std::vector<std::string> mentioned;
    auto names = mentionedNames(message.content);
    // Spares loading the server's whole member list for the many messages that mention no one.
    if (names.empty()) return mentioned;
    std::vector<std::string> wanted;
    for (const auto& name : names) wanted.push_back(lower(name));
    for (const auto& member : memberships_.members(channel.server_id)) {
        const std::string& name = member.user.username;
        if (member.user.id == authorId) continue;
        // Clients count a "new_message" whose text holds "@" and the exact name as a mention themselves;
        // only the mentions they cannot see that way (another letter case) are reported on their own.
        if (message.content.find("@" + name) != std::string::npos) continue;
        if (std::find(wanted.begin(), wanted.end(), lower(name)) != wanted.end())
            mentioned.push_back(member.user.id);
    }
    return mentioned;
}

model::Message ChatService::send(const model::User& author, const std::string& channelId,
                                 const std::string& content, const std::optional<std::string>& replyTo,
                                 const std::optional<model::Attachment>& attachment) {
    // Taken before the other checks, so an attempt that is refused further down has used up a
    // share of the allowance too.
    usage_.take(UsageLimits::Use::Message, author.id);
    checkAttachment(attachment);
    checkNotEmpty(content, attachment.has_value());
    checkLength(content);
    WritableChannel target = writableChannel(author, channelId);
    const model::Channel& channel = target.channel;
    // Checked once the channel is known and before screen, so a text refused here is not counted
    // by the moderation.
    if (channel.media_only && !carriesMedia(content, attachment, uploads_))
        throw Refusal(RefusalKind::BadRequest, kMediaOnly);
    screen(channel, author.id, content);
    // A message that only carries a file has a single blank as its text.
    model::Message message = newMessage(author, channel, trim(content).empty() ? " " : content, replyTo);
    if (attachment) message.attachments.push_back(*attachment);
    return store(std::move(message), target, author.id);
}

// Runs the text checks but takes no usage share and no slow-mode place and is not screened.
// Mentions are not worked out either: the announced list is empty.
model::Message ChatService::postFromWebhook(const model::Webhook& webhook, const model::WebhookPost& post) {
    checkNotEmpty(post.content, false);
    checkLength(post.content);
    auto channel = access_.channel(webhook.channel_id);
    if (!channel) throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    model::Message message;
    message.id = newUuid();
    message.channel_id = channel->id;
    // The webhook's maker answers for the message in the store; everyone reads the webhook as its author.
    message.user_id = webhook.creator_id;
    message.webhook_id = webhook.id;
    // The post may bring its own display name; without one the webhook's name is shown.
    message.username = post.username.value_or(webhook.name);
    message.avatar = post.avatar_url;
    message.content = post.content;
    message.created_at = isoTimestamp();
    messages_.insert(message);
    // Must stay between the insert and the publish: the stored row keeps the maker's id, while
    // listeners and the caller get the webhook's id.
    message.user_id = webhook.id;
    changes_.publish(model::change::MessageCreated{*channel, message, {}});
    return message;
}

model::Message ChatService::createPoll(const model::User& author, const std::string& channelId,
                                       const model::NewPoll& request) {
    usage_.take(UsageLimits::Use::Message, author.id);
    std::string question = trim(request.question);
    if (question.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib eine Frage ein.");
    checkLength(question);
    std::vector<std::string> options;
    for (const auto& option : request.options) {
        // Blank options are dropped before the count, so "Ja", " " and "Nein" make a valid poll of
        // two, while "Ja" and " " are refused.
        if (!trim(option).empty()) options.push_back(trim(option));
    }
    if (options.size() < 2 || options.size() > 10)
        throw Refusal(RefusalKind::BadRequest, "Eine Umfrage braucht 2 bis 10 Antworten.");
    for (const auto& option : options) {
        if (codePointCount(option) > 200)
            throw Refusal(RefusalKind::BadRequest, "Eine Antwort darf höchstens 200 Zeichen lang sein.");
    }
    WritableChannel target = writableChannel(author, channelId);
    const model::Channel& channel = target.channel;
    if (channel.media_only) throw Refusal(RefusalKind::BadRequest, kMediaOnly);
    // Question and options are screened as one text, such as "Pizza?\nJa\nNein": the options pass
    // the same filter as the question, and the poll counts as one message.
    std::string pollText = question;
    for (const auto& option : options) pollText += "\n" + option;
    screen(channel, author.id, pollText);
    // The poll card shows no question, so the question is the message's text.
    model::Message message = newMessage(author, channel, question, request.reply_to);
    model::Poll poll;
    poll.id = newUuid();
    poll.question = question;
    poll.allow_multiple = request.allow_multiple;
    poll.anonymous = request.anonymous;
    // Without a duration, or with one of zero or less, the poll gets no end time.
    if (request.duration_hours && *request.duration_hours > 0) {
        // Capped at 8760 hours, one year of 365 days, before the conversion, so a huge number
        // cannot overflow the whole seconds. Fractions work: 0.5 hours become 1800 seconds.
        auto hours = std::min(*request.duration_hours, 24.0 * 365);
        poll.expires_at = isoTimestamp(std::chrono::system_clock::now() +
                                       std::chrono::seconds(static_cast<long long>(hours * 3600)));
    }
    for (const auto& text : options) poll.options.push_back({newUuid(), text, std::nullopt, {}, {}});
    message.poll = std::move(poll);
    return store(std::move(message), target, author.id);
}

// The id may belong to a channel message or a direct one, so both are looked up in turn. The new
// text must not be blank even if the message carries a file, and an edit takes no usage share or
// slow-mode place.
void ChatService::edit(const model::User& editor, const std::string& messageId, const std::string& content) {
    std::string text = trim(content);
    checkNotEmpty(text, false);
    checkLength(text);
    std::string editedAt = isoTimestamp();
    if (auto message = messages_.find(messageId)) {
        auto channel = access_.channel(message->channel_id);
        // An editor who cannot see the channel gets the same answer as for an unknown id, so the
        // refusal does not reveal that the message exists. The ownership test must come after this
        // one.
        if (!channel || !access_.sees(channel->id, editor.id))
            throw Refusal(RefusalKind::NotFound, refusal_text::kMessageNotFound);
        if (message->user_id != editor.id) throw Refusal(RefusalKind::Forbidden, refusal_text::kOnlyOwnEdits);
        autoMod_.screenEdit(channel->server_id, access_.audience(*channel).standing(editor.id).owner, text);
        messages_.updateContent(messageId, text, editedAt);
        // Channel changes name the channel and no users; changes to direct messages, below, name
        // no channel but the two people of the conversation.
        changes_.publish(model::change::MessageEdited{{channel, {}}, messageId, text, editedAt});
        return;
    }
    // Someone outside the conversation falls through to "not found"; the receiver, who can read
    // the message, is told instead that only one's own messages can be edited.
    if (auto direct = messages_.findDirect(messageId);
        direct && (direct->sender_id == editor.id || direct->receiver_id == editor.id)) {
        if (direct->sender_id != editor.id)
            throw Refusal(RefusalKind::Forbidden, refusal_text::kOnlyOwnEdits);
        messages_.updateDirectContent(messageId, text, editedAt);
        changes_.publish(model::change::MessageEdited{
            {std::nullopt, {direct->sender_id, direct->receiver_id}}, messageId, text, editedAt});
        return;
    }
    throw Refusal(RefusalKind::NotFound, refusal_text::kMessageNotFound);
}

void ChatService::remove(const model::User& remover, const std::string& messageId) {
    if (auto message = messages_.find(messageId)) {
        auto channel = access_.channel(message->channel_id);
        // A missing channel yields no rights, so the next test refuses and the code below can use
        // the channel without asking again.
        std::int64_t bits = channel ? access_.channelBits(*channel, remover.id) : 0;
        if (!has(bits, permission::SEE_CHANNELS))
            throw Refusal(RefusalKind::NotFound, refusal_text::kMessageNotFound);
        // In a channel, others' messages may be deleted with MANAGE_MESSAGES. Direct messages have
        // no such right: there the sender alone may delete.
        if (message->user_id != remover.id && !has(bits, permission::MANAGE_MESSAGES))
            throw Refusal(RefusalKind::Forbidden, refusal_text::kMayNotDelete);
        messages_.remove(messageId);
        changes_.publish(model::change::MessageDeleted{{channel, {}}, messageId});
        // Removing one's own words is no moderation; removing another's is recorded.
        if (message->user_id != remover.id) {
            audit_.record(channel->server_id, remover.id, model::AuditAction::MessageDeleted,
                          {{"messageId", message->id},
                           {"channelId", channel->id},
                           {"channelName", channel->name},
                           {"author", message->username}});
        }
        return;
    }
    if (auto direct = messages_.findDirect(messageId);
        direct && (direct->sender_id == remover.id || direct->receiver_id == remover.id)) {
        if (direct->sender_id != remover.id)
            throw Refusal(RefusalKind::Forbidden, refusal_text::kMayNotDelete);
        messages_.removeDirect(messageId);
        changes_.publish(model::change::MessageDeleted{
            {std::nullopt, {direct->sender_id, direct->receiver_id}}, messageId});
        return;
    }
    throw Refusal(RefusalKind::NotFound, refusal_text::kMessageNotFound);
}

// Reading asks for neither blocks nor privacy settings, so a conversation stays readable after one
// side blocks the other.
std::vector<model::DirectMessage> ChatService::directHistory(const std::string& userId,
                                                             const std::string& partnerId) {
    return messages_.latestDirect(userId, partnerId, kHistoryLimit);
}

std::optional<std::vector<model::DirectMessage>> ChatService::missedDirectSince(
    const std::string& userId, const std::string& partnerId, const std::string& lastSeenId) {
    // One more than the limit is requested, as in missedSince, to notice that too many were
    // missed.
    auto missed = messages_.afterDirect(userId, partnerId, lastSeenId, kMissedLimit + 1);
    if (!missed || missed->size() > static_cast<std::size_t>(kMissedLimit)) return std::nullopt;
    return missed;
}

void ChatService::checkReceiverAdmits(const model::User& sender, const std::string& receiverId) {
    DirectMessageTies ties;
    ties.receiver_privacy = people_.settings(receiverId).dm_privacy;
    auto friendship = people_.friendshipBetween(sender.id, receiverId);
    // A friendship entry with any other status, such as an unanswered request, does not count as
    // being friends.
    ties.friends = friendship && friendship->status == "accepted";
    // Blocks have a direction, so both are asked for; directMessageRefusal then weighs all four
    // facts and returns the text of the refusal, or nothing if the message may go.
    ties.sender_blocked_receiver = people_.blocks(sender.id, receiverId);
    ties.receiver_blocked_sender = people_.blocks(receiverId, sender.id);
    if (auto refusal = directMessageRefusal(ties)) throw Refusal(RefusalKind::Forbidden, *refusal);
}

model::DirectMessage ChatService::sendDirect(const model::User& sender, const std::string& receiverId,
                                             const std::string& content,
                                             const std::optional<std::string>& replyTo,
                                             const std::optional<model::Attachment>& attachment) {
    // Comes before the usage share is taken, so writing to oneself costs nothing.
    if (receiverId == sender.id)
        throw Refusal(RefusalKind::BadRequest, "Du kannst dir nicht selbst schreiben.");
    usage_.take(UsageLimits::Use::Message, sender.id);
    checkAttachment(attachment);
    checkNotEmpty(content, attachment.has_value());
    checkLength(content);
    // The receiver must exist before checkReceiverAdmits reads their settings and friendships.
    if (!users_.findById(receiverId)) throw Refusal(RefusalKind::NotFound, "Diesen Benutzer gibt es nicht.");
    checkReceiverAdmits(sender, receiverId);
    model::DirectMessage message;
    message.id = newUuid();
    message.sender_id = sender.id;
    message.receiver_id = receiverId;
    message.username = sender.username;
    message.avatar = sender.avatar;
    message.content = trim(content).empty() ? " " : content;
    message.created_at = isoTimestamp();
    message.attachment = attachment;
    if (replyTo) {
        auto answered = messages_.findDirect(*replyTo);
        // Either of the two may have written the answered message, so both directions count. A
        // reply to a message from another conversation loses its reference, which keeps that text
        // from being shown to this receiver.
        bool sameConversation =
            answered && ((answered->sender_id == sender.id && answered->receiver_id == receiverId) ||
                         (answered->sender_id == receiverId && answered->receiver_id == sender.id));
        if (sameConversation) {
            message.reply_to_id = answered->id;
            message.reply_message = model::ReplyPreview{answered->username, answered->content};
        }
    }
    messages_.insertDirect(message);
    changes_.publish(model::change::DirectMessageCreated{message});
    return message;
}

model::VoiceEntry ChatService::voiceChannel(const std::string& userId, const std::string& channelId) {
    auto channel = access_.channel(channelId);
    // An unknown channel yields 0 here, and the test below checks for it first, so the channel's
    // type is not read when there is none. Unknown, not a voice channel and not visible all read
    // the same to the user.
    std::int64_t bits = channel ? access_.channelBits(*channel, userId) : 0;
    if (!channel || channel->type != model::ChannelType::Voice || !has(bits, permission::SEE_CHANNELS))
        throw Refusal(RefusalKind::NotFound, "Diesen Voice-Channel gibt es nicht.");
    refuseWhileTimedOut(memberships_, channel->server_id, userId);
    // The second value tells the caller whether this user may join past the channel's user limit;
    // the limit itself is not checked here.
    return {std::move(*channel), has(bits, permission::IGNORE_VOICE_LIMIT)};
}

}  // namespace kestrun::domain
