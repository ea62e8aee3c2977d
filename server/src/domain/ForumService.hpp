#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/UploadStore.hpp"
#include "model/Community.hpp"
#include "model/Forum.hpp"
#include "model/User.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class AutoMod;
class UsageLimits;
class ChangeSink;

// Forum channels: tags, posts, upvotes, pinning and archiving, and the replies of each post's thread.
// Whoever sees a forum reads it and upvotes; writing posts and replies takes SEND_MESSAGES and is refused
// during a timeout; pinning and archiving take MANAGE_MESSAGES, managing tags MANAGE_CHANNELS. A post of a
// forum the user may not see is not found. Replies, pins and archiving are announced to the change sink.
class ForumService {
  public:
    ForumService(store::Database& database, AccessGuard& access, ChangeSink& changes,
                 const media::UploadStore& uploads, AutoMod& autoMod, UsageLimits& usage);

    std::vector<model::ForumPost> posts(const std::string& userId, const std::string& channelId);
    std::vector<model::ForumTag> tags(const std::string& userId, const std::string& channelId);
    model::ForumTag addTag(const std::string& userId, const std::string& channelId, const std::string& name,
                           const std::optional<std::string>& emoji);
    void removeTag(const std::string& userId, const std::string& channelId, const std::string& tagId);
    model::ForumViewPrefs viewPrefs(const std::string& userId, const std::string& channelId);
    void saveViewPrefs(const std::string& userId, const std::string& channelId, const std::string& viewMode,
                       const std::string& sortMode);

    model::ForumPost createPost(const model::User& author, const std::string& channelId,
                                const model::NewForumPost& request);
    void toggleUpvote(const std::string& userId, const std::string& postId);
    void togglePinned(const std::string& userId, const std::string& postId);
    void toggleArchived(const std::string& userId, const std::string& postId);

    std::vector<model::ThreadMessage> replies(const std::string& userId, const std::string& postId);
    // Refused for an archived post.
    model::ThreadMessage reply(const model::User& author, const std::string& postId,
                               const std::string& content,
                               const std::optional<model::Attachment>& attachment);

  private:
    // Refuses what the server's automatic moderation blocks; counts the text as a message otherwise.
    void screen(const model::Channel& forum, const std::string& authorId, const std::string& text);
    // A post with its forum and the user's bits there.
    struct PostInForum {
        model::ForumPost post;
        model::Channel channel;
        std::int64_t bits = 0;
    };

    // The forum channel, refused unless the user holds `right` there.
    model::Channel forum(const std::string& userId, const std::string& channelId, std::int64_t right);
    PostInForum visiblePost(const std::string& userId, const std::string& postId);
    // Refuses an author who may not write in the forum, or who is timed out in its server.
    void checkWriter(const std::string& userId, const model::Channel& forum, std::int64_t bits);
    void checkAttachment(const std::optional<model::Attachment>& attachment) const;

    AccessGuard& access_;
    ChangeSink& changes_;
    const media::UploadStore& uploads_;
    AutoMod& autoMod_;
    UsageLimits& usage_;  // posts and replies count as their author's messages
    store::Database& database_;
};

}  // namespace kestrun::domain
