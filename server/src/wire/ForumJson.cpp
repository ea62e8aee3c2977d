/*
 * Writes forum tags, posts, thread messages and view preferences as JSON. Posts and thread
 * messages hand their nested lists to listToJson together with the converter for one entry, so an
 * empty list comes out as [] and not as null.
 */
#include "wire/ForumJson.hpp"

#include "wire/JsonText.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::wire {

// Passed by name to listToJson below, so a second overload of this name would stop the compiler
// from deducing which one is meant.
boost::json::object forumTagToJson(const model::ForumTag& tag) {
    return {{"id", tag.id}, {"name", tag.name}, {"emoji", textOrNull(tag.emoji)}};
}

// The tags and attachments keep the order they have in the model. upvoted_by_me is taken from the
// post as it stands, so the post must have been loaded for the user who will read it.
boost::json::object forumPostToJson(const model::ForumPost& post) {
    return {{"id", post.id},
            {"channel_id", post.channel_id},
            {"user_id", post.user_id},
            {"title", post.title},
            {"content", post.content},
            {"preview_text", post.preview_text},
            {"creator_name", post.creator_name},
            {"reply_count", post.reply_count},
            {"created_at", post.created_at},
            {"last_activity", textOrNull(post.last_activity)},
            {"upvotes", post.upvotes},
            {"upvoted_by_me", post.upvoted_by_me},
            {"pinned", post.pinned},
            {"archived", post.archived},
            {"tags", listToJson(post.tags, forumTagToJson)},
            {"attachments", listToJson(post.attachments, attachmentToJson)}};
}

boost::json::object threadMessageToJson(const model::ThreadMessage& message) {
    return {{"id", message.id},
            {"user_id", message.user_id},
            {"username", message.username},
            {"avatar", textOrNull(message.avatar)},
            {"content", message.content},
            {"created_at", message.created_at},
            {"attachments", listToJson(message.attachments, attachmentToJson)}};
}

boost::json::object forumViewPrefsToJson(const model::ForumViewPrefs& prefs) {
    return {{"view_mode", prefs.view_mode}, {"sort_mode", prefs.sort_mode}};
}

}  // namespace kestrun::wire
