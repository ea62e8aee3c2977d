#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Forum.hpp"

namespace kestrun::store {

class Database;

// Forum tags, posts with their tags, attachments and upvotes, the replies of each post's thread, and each
// reader's view of a forum.
class ForumRepository {
  public:
    explicit ForumRepository(Database& database) : database_(database) {}

    // The forum's tags in the order they were made.
    std::vector<model::ForumTag> tags(const std::string& channelId);
    // Stores the tag after the forum's others.
    void insertTag(const model::ForumTag& tag);
    // False when the forum has no such tag.
    bool removeTag(const std::string& channelId, const std::string& tagId);

    // The forum's posts, newest first, as the viewer sees them.
    std::vector<model::ForumPost> posts(const std::string& channelId, const std::string& viewerId);
    std::optional<model::ForumPost> findPost(const std::string& postId, const std::string& viewerId);
    // Stores the post with its tags (in their order) and attachments.
    void insertPost(const model::ForumPost& post);
    // Adds the user's upvote or takes it back; answers whether the user now upvotes the post.
    bool toggleUpvote(const std::string& postId, const std::string& userId);
    std::int64_t upvotes(const std::string& postId);
    // Flip the flag and answer its new value; nullopt when the post is gone.
    std::optional<bool> togglePinned(const std::string& postId);
    std::optional<bool> toggleArchived(const std::string& postId);

    // The post's replies, oldest first.
    std::vector<model::ThreadMessage> replies(const std::string& postId);
    // Stores the reply and counts it in the post's replies and activity, unless the post is archived (or
    // gone) by now: then nothing is stored and the answer is false.
    bool insertReply(const model::ThreadMessage& reply);

    model::ForumViewPrefs viewPrefs(const std::string& userId, const std::string& channelId);
    void saveViewPrefs(const std::string& userId, const std::string& channelId,
                       const model::ForumViewPrefs& prefs);

  private:
    std::vector<model::ForumPost> selectPosts(const std::string& scope, const std::string& value,
                                              const std::string& viewerId);
    std::optional<bool> toggleFlag(const std::string& column, const std::string& postId);

    Database& database_;
};

}  // namespace kestrun::store
