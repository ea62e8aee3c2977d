#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Messages.hpp"

namespace kestrun::model {

struct ForumTag {
    std::string id;
    std::string channel_id;
    std::string name;
    std::optional<std::string> emoji;
};

// A post of a forum channel as one reader sees it: `upvoted_by_me` is that reader's. Its id is also the id
// of its reply thread.
struct ForumPost {
    std::string id;
    std::string channel_id;
    std::string user_id;
    std::string creator_name;
    std::string title;
    std::string content;
    std::string preview_text;
    bool pinned = false;
    bool archived = false;
    std::int64_t reply_count = 0;
    std::string created_at;
    std::optional<std::string> last_activity;
    std::int64_t upvotes = 0;
    bool upvoted_by_me = false;
    std::vector<ForumTag> tags;  // in the order the author chose them
    std::vector<Attachment> attachments;
};

// A reply in a post's thread.
struct ThreadMessage {
    std::string id;
    std::string post_id;
    std::string user_id;
    std::string username;
    std::optional<std::string> avatar;
    std::string content;
    std::string created_at;
    std::vector<Attachment> attachments;
};

// How one reader views one forum: "list" or "gallery", sorted by "activity", "new" or "top".
struct ForumViewPrefs {
    std::string view_mode = "list";
    std::string sort_mode = "activity";
};

// A post as its author asks for it.
struct NewForumPost {
    std::string title;
    std::string content;
    std::vector<std::string> tag_ids;
    std::optional<Attachment> attachment;
};

}  // namespace kestrun::model
