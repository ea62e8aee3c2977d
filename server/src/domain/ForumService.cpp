/*
 * Runs each forum request in the same order: find the channel or post and check the user's rights,
 * validate the input with ForumRules, write to the store, then publish the change. Requests that
 * name a channel enter through forum(), those that name a post through visiblePost(), and both
 * hand back the channel so that later steps need not load it again. Posts and replies also pass
 * the usage limit at the start and the automatic moderation just before the message is built.
 */
#include "domain/ForumService.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/AutoMod.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/ChatService.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/ForumRules.hpp"
#include "domain/MemberTimeout.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/UsageLimits.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const char* const kPostNotFound = "Post nicht gefunden.";

// Uses the chat's limit and refusal text, so posts and replies may be as long as chat messages.
// Empty text passes; reply() tests for that itself.
void checkLength(const std::string& content) {
    if (codePointCount(content) > ChatService::kMaxContentLength)
        throw Refusal(RefusalKind::BadRequest, refusal_text::kMessageTooLong);
}

}  // namespace

ForumService::ForumService(store::Database& database, AccessGuard& access, ChangeSink& changes,
                           const media::UploadStore& uploads, AutoMod& autoMod, UsageLimits& usage)
    : access_(access),
      changes_(changes),
      uploads_(uploads),
      autoMod_(autoMod),
      usage_(usage),
      forums_(database),
      memberships_(database) {}

// Call this after the other checks on the input: text that passes is counted as a message, and a
// request refused for another reason should not add to that count.
void ForumService::screen(const model::Channel& forum, const std::string& authorId, const std::string& text) {
    autoMod_.screenNewMessage(forum.server_id, authorId, access_.audience(forum).standing(authorId).owner,
                              text);
}

// The right is checked before the channel type, so a user without it is not told whether the
// channel is a forum.
model::Channel ForumService::forum(const std::string& userId, const std::string& channelId,
                                   std::int64_t right) {
    ChannelAccess access = access_.requireChannelRight(channelId, userId, right);
    if (access.channel.type != model::ChannelType::Forum)
        throw Refusal(RefusalKind::BadRequest, "Dieser Kanal ist kein Forum.");
    return std::move(access.channel);
}

ForumService::PostInForum ForumService::visiblePost(const std::string& userId, const std::string& postId) {
    auto post = forums_.findPost(postId, userId);
    auto channel = post ? access_.channel(post->channel_id) : std::nullopt;
    // A missing post or channel leaves the bits at 0, so it meets the same refusal as a forum the
    // user may not see.
    std::int64_t bits = channel ? access_.channelBits(*channel, userId) : 0;
    // Whether the post exists is not revealed to someone who may not see its forum.
    if (!has(bits, permission::SEE_CHANNELS)) throw Refusal(RefusalKind::NotFound, kPostNotFound);
    // Past the check both optionals hold a value, since either one missing would have left no
    // bits.
    return {std::move(*post), std::move(*channel), bits};
}

// The bits must be the user's own bits in this very forum. The timeout is looked up separately
// because it belongs to the server membership.
void ForumService::checkWriter(const std::string& userId, const model::Channel& forum, std::int64_t bits) {
    if (!has(bits, permission::SEND_MESSAGES))
        throw Refusal(RefusalKind::Forbidden, "Du darfst in diesem Forum nicht schreiben.");
    refuseWhileTimedOut(memberships_, forum.server_id, userId);
}

void ForumService::checkAttachment(const std::optional<model::Attachment>& attachment) const {
    if (attachment && !acceptableAttachment(*attachment, uploads_))
        throw Refusal(RefusalKind::BadRequest, refusal_text::kUnusableAttachment);
}

std::vector<model::ForumPost> ForumService::posts(const std::string& userId, const std::string& channelId) {
    return forums_.posts(forum(userId, channelId, permission::SEE_CHANNELS).id, userId);
}

std::vector<model::ForumTag> ForumService::tags(const std::string& userId, const std::string& channelId) {
    return forums_.tags(forum(userId, channelId, permission::SEE_CHANNELS).id);
}

model::ForumTag ForumService::addTag(const std::string& userId, const std::string& channelId,
                                     const std::string& name, const std::optional<std::string>& emoji) {
    model::Channel channel = forum(userId, channelId, permission::MANAGE_CHANNELS);
    // Braced initialisers run from left to right, so a bad name is refused before a bad emoji, and
    // either one before anything is inserted.
    model::ForumTag tag{newUuid(), channel.id, forumTagName(name, forums_.tags(channel.id)),
                        forumTagEmoji(emoji)};
    forums_.insertTag(tag);
    return tag;
}

void ForumService::removeTag(const std::string& userId, const std::string& channelId,
                             const std::string& tagId) {
    model::Channel channel = forum(userId, channelId, permission::MANAGE_CHANNELS);
    // The forum's id goes along with the tag's, tying the removal to the forum in which the right
    // was checked.
    if (!forums_.removeTag(channel.id, tagId)) throw Refusal(RefusalKind::NotFound, "Tag nicht gefunden.");
}

model::ForumViewPrefs ForumService::viewPrefs(const std::string& userId, const std::string& channelId) {
    return forums_.viewPrefs(userId, forum(userId, channelId, permission::SEE_CHANNELS).id);
}

void ForumService::saveViewPrefs(const std::string& userId, const std::string& channelId,
                                 const std::string& viewMode, const std::string& sortMode) {
    model::Channel channel = forum(userId, channelId, permission::SEE_CHANNELS);
    // forumViewPrefs throws on an unknown mode before the store is called, so the saved
    // preferences stay as they were.
    forums_.saveViewPrefs(userId, channel.id, forumViewPrefs(viewMode, sortMode));
}

model::ForumPost ForumService::createPost(const model::User& author, const std::string& channelId,
                                          const model::NewForumPost& request) {
    // Taken before every other check, so attempts that are refused further down use up the
    // allowance too.
    usage_.take(UsageLimits::Use::Message, author.id);
    // Only SEE_CHANNELS is asked for here; a user who sees the forum but may not write then gets
    // the more precise refusal from checkWriter.
    model::Channel channel = forum(author.id, channelId, permission::SEE_CHANNELS);
    checkWriter(author.id, channel, access_.channelBits(channel, author.id));
    model::ForumPost post;
    post.title = forumPostTitle(request.title);
    post.content = trim(request.content);
    // Unlike a reply, a post may have empty content without an attachment, because its title is
    // required.
    checkLength(post.content);
    post.tags = chosenForumTags(request.tag_ids, forums_.tags(channel.id));
    checkAttachment(request.attachment);
    // Title and content are screened in one call, so a blocked word is caught in either and the
    // post counts as one message.
    screen(channel, author.id, post.title + "\n" + post.content);
    if (request.attachment) post.attachments.push_back(*request.attachment);
    post.id = newUuid();
    post.channel_id = channel.id;
    post.user_id = author.id;
    post.creator_name = author.username;
    post.preview_text = forumPreview(post.content);
    post.created_at = isoTimestamp();
    // A new post counts as activity of its own, so it sorts among the recently answered ones.
    post.last_activity = post.created_at;
    forums_.insertPost(post);
    changes_.publish(model::change::ForumPostCreated{channel, post});
    return post;
}

// Upvoting needs no SEND_MESSAGES, only sight of the forum, but a timeout still refuses it.
void ForumService::toggleUpvote(const std::string& userId, const std::string& postId) {
    PostInForum found = visiblePost(userId, postId);
    refuseWhileTimedOut(memberships_, found.channel.server_id, userId);
    bool upvoted = forums_.toggleUpvote(found.post.id, userId);
    // The total is read after the toggle and so includes it: with 4 upvotes before, adding one
    // announces 5, unless others voted in between.
    changes_.publish(model::change::ForumPostUpvoted{found.channel, found.post.id, userId, upvoted,
                                                     forums_.upvotes(found.post.id)});
}

void ForumService::togglePinned(const std::string& userId, const std::string& postId) {
    PostInForum found = visiblePost(userId, postId);
    if (!has(found.bits, permission::MANAGE_MESSAGES))
        throw Refusal(RefusalKind::Forbidden, "Du darfst in diesem Forum keine Posts anpinnen.");
    auto pinned = forums_.togglePinned(found.post.id);
    // This tests whether there is an answer, not its value: an unpinned post answers false and is
    // still announced, while no answer is reported as a missing post.
    if (!pinned) throw Refusal(RefusalKind::NotFound, kPostNotFound);
    changes_.publish(model::change::ForumPostPinned{found.channel, found.post.id, *pinned});
}

void ForumService::toggleArchived(const std::string& userId, const std::string& postId) {
    PostInForum found = visiblePost(userId, postId);
    if (!has(found.bits, permission::MANAGE_MESSAGES))
        throw Refusal(RefusalKind::Forbidden, "Du darfst in diesem Forum keine Posts archivieren.");
    // Works as in togglePinned: the answer is the new state, and an empty one means not found.
    auto archived = forums_.toggleArchived(found.post.id);
    if (!archived) throw Refusal(RefusalKind::NotFound, kPostNotFound);
    changes_.publish(model::change::ForumPostArchived{found.channel, found.post.id, *archived});
}

std::vector<model::ThreadMessage> ForumService::replies(const std::string& userId,
                                                        const std::string& postId) {
    return forums_.replies(visiblePost(userId, postId).post.id);
}

model::ThreadMessage ForumService::reply(const model::User& author, const std::string& postId,
                                         const std::string& content,
                                         const std::optional<model::Attachment>& attachment) {
    usage_.take(UsageLimits::Use::Message, author.id);
    PostInForum found = visiblePost(author.id, postId);
    checkWriter(author.id, found.channel, found.bits);
    std::string text = trim(content);
    // An attachment alone is enough for a reply; only blank text without one is refused.
    if (text.empty() && !attachment) throw Refusal(RefusalKind::BadRequest, refusal_text::kEmptyMessage);
    checkLength(text);
    checkAttachment(attachment);
    const char* archived = "Dieser Post ist archiviert. Antworten sind nicht mehr möglich.";
    // Checked before screening so that a reply to an archived post is not counted as a message.
    if (found.post.archived) throw Refusal(RefusalKind::Forbidden, archived);
    screen(found.channel, author.id, text);
    model::ThreadMessage message;
    message.id = newUuid();
    message.post_id = found.post.id;
    message.user_id = author.id;
    message.username = author.username;
    message.avatar = author.avatar;
    // The text is moved out here, so screening and the checks that read it must stay above.
    message.content = std::move(text);
    message.created_at = isoTimestamp();
    if (attachment) message.attachments.push_back(*attachment);
    // The post may have been archived since it was read; the store decides under the post's lock.
    if (!forums_.insertReply(message)) throw Refusal(RefusalKind::Forbidden, archived);
    // Published only once the reply is stored, so listeners never hear of one the store turned
    // down.
    changes_.publish(model::change::ForumReplyCreated{found.channel, message});
    return message;
}

}  // namespace kestrun::domain
