/*
 * Keeps forum tags, posts, upvotes, thread replies and view preferences in SQL tables through
 * SOCI. Every query runs inside a lambda handed to the database's read or write, on the session
 * the lambda is given. Posts and replies are loaded in passes: first the parent rows in display
 * order, then one query per kind of child, whose rows are hung on their parent through a map by
 * id. Writes that depend on a condition put it into the UPDATE or DELETE and learn the outcome
 * from the affected rows.
 */
#include "store/ForumRepository.hpp"

#include <map>

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/Sequence.hpp"

namespace kestrun::store {
namespace {

// Reads five neighbouring columns by index: url, filename, mimetype, size, is_spoiler. Both
// attachment queries have the owner's id in column 0 and therefore pass 1; a change to their
// column order must be made here too.
model::Attachment readAttachment(const RowReader& row, std::size_t first) {
    return {row.text(first), row.text(first + 1), row.text(first + 2), row.integer(first + 3),
            row.flag(first + 4)};
}

// `table` and `owner` become part of the SQL text, because names cannot be bound as values, so
// pass only constants from the code. The rows are written on the caller's session, in the same
// write as the post or reply they belong to.
void insertAttachments(soci::session& sql, const std::string& table, const std::string& owner,
                       const std::string& ownerId, const std::vector<model::Attachment>& attachments) {
    // The index in the list becomes the stored position, so three attachments get 0, 1 and 2, and
    // the reads sort by it to give back the same order.
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const auto& attachment = attachments[i];
        // SOCI binds by reference, so these converted values need variables that live until the
        // statement has run. The spoiler flag is stored as 0 or 1.
        int position = static_cast<int>(i), spoiler = attachment.is_spoiler;
        long long size = attachment.size;
        sql << "INSERT INTO " + table + " (" + owner +
                   ", position, url, filename, mimetype, size, is_spoiler) "
                   "VALUES (:owner, :position, :url, :filename, :mimetype, :size, :spoiler)",
            soci::use(ownerId), soci::use(position), soci::use(attachment.url),
            soci::use(attachment.filename), soci::use(attachment.mimetype), soci::use(size),
            soci::use(spoiler);
    }
}

}  // namespace

std::vector<model::ForumTag> ForumRepository::tags(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::ForumTag>(
            sql,
            "SELECT id, channel_id, name, emoji FROM forum_tags WHERE channel_id = :channel ORDER BY "
            "position",
            [](const RowReader& row) {
                return model::ForumTag{row.text(0), row.text(1), row.text(2), row.optionalText(3)};
            },
            channelId);
    });
}

// Places the new tag behind the others by giving it a position one above the highest in its
// channel.
void ForumRepository::insertTag(const model::ForumTag& tag) {
    database_.write([&](soci::session& sql) {
        // MAX over no rows still yields one row, holding NULL, so the target must be able to be
        // empty.
        std::optional<int> last;
        sql << "SELECT MAX(position) FROM forum_tags WHERE channel_id = :channel", soci::use(tag.channel_id),
            soci::into(last);
        // The first tag of a channel gets -1 + 1 = 0. With positions 0 and 2 left after a removal
        // the next is 3: gaps do no harm, because only the order is used.
        int position = last.value_or(-1) + 1;
        sql << "INSERT INTO forum_tags (id, channel_id, name, emoji, position) VALUES (:id, :channel, :name, "
               ":emoji, :position)",
            soci::use(tag.id), soci::use(tag.channel_id), soci::use(tag.name), soci::use(tag.emoji),
            soci::use(position);
    });
}

// The channel is part of the condition, so the id of another forum's tag removes nothing and
// answers false.
bool ForumRepository::removeTag(const std::string& channelId, const std::string& tagId) {
    return database_.write([&](soci::session& sql) {
        soci::statement removal =
            (sql.prepare << "DELETE FROM forum_tags WHERE id = :id AND channel_id = :channel",
             soci::use(tagId), soci::use(channelId));
        // Preparing does not run anything yet; this call does, with the bound values, and only
        // afterwards is there a row count to ask for.
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

// `scope` is the column that picks the posts, "p.channel_id" or "p.id"; `value` is bound to it.
std::vector<model::ForumPost> ForumRepository::selectPosts(const std::string& scope, const std::string& value,
                                                           const std::string& viewerId) {
    return database_.read([&](soci::session& sql) {
        // Values are bound in the order their placeholders appear in the text: `:viewer` stands in
        // the second subquery, ahead of `:value`, so viewerId is passed first.
        auto posts = selectAll<model::ForumPost>(
            sql,
            "SELECT p.id, p.channel_id, p.user_id, p.creator_name, p.title, p.content, p.preview_text, "
            "p.pinned, p.archived, p.reply_count, p.created_at, p.last_activity, "
            "(SELECT COUNT(*) FROM forum_upvotes u WHERE u.post_id = p.id), "
            "(SELECT COUNT(*) FROM forum_upvotes u WHERE u.post_id = p.id AND u.user_id = :viewer) "
            "FROM forum_posts p WHERE " +
                scope + " = :value ORDER BY p.sequence DESC",
            [](const RowReader& row) {
                // The indexes follow the SELECT list above. Columns 12 and 13 are the two
                // subqueries: upvotes by anyone, then those by the viewer.
                model::ForumPost post;
                post.id = row.text(0);
                post.channel_id = row.text(1);
                post.user_id = row.text(2);
                post.creator_name = row.text(3);
                post.title = row.text(4);
                post.content = row.text(5);
                post.preview_text = row.text(6);
                post.pinned = row.flag(7);
                post.archived = row.flag(8);
                post.reply_count = row.integer(9);
                post.created_at = row.text(10);
                post.last_activity = row.optionalText(11);
                post.upvotes = row.integer(12);
                // The viewer's own votes on this post are counted and the count is read as a flag,
                // 0 meaning not upvoted.
                post.upvoted_by_me = row.flag(13);
                return post;
            },
            viewerId, value);
        // The map points into `posts`, so nothing may be added to, removed from or reordered in
        // that vector until the tags and attachments are attached.
        std::map<std::string, model::ForumPost*> byId;
        for (auto& post : posts) byId[post.id] = &post;
        // The join with forum_posts is there so that the same `scope` condition, which names the
        // alias `p`, fits this query as well. Sorting by position within each post restores the
        // order in which insertPost received the tags.
        soci::rowset<soci::row> tagRows =
            (sql.prepare << "SELECT pt.post_id, t.id, t.channel_id, t.name, t.emoji FROM forum_post_tags pt "
                            "JOIN forum_tags t ON t.id = pt.tag_id JOIN forum_posts p ON p.id = pt.post_id "
                            "WHERE " +
                                scope + " = :value ORDER BY pt.post_id, pt.position",
             soci::use(value));
        for (const soci::row& each : tagRows) {
            RowReader row(each);
            byId[row.text(0)]->tags.push_back({row.text(1), row.text(2), row.text(3), row.optionalText(4)});
        }
        // Works like the tag query: the same `scope` and value, with each post's attachments
        // sorted by position.
        soci::rowset<soci::row> attachmentRows =
            (sql.prepare << "SELECT a.post_id, a.url, a.filename, a.mimetype, a.size, a.is_spoiler "
                            "FROM forum_post_attachments a JOIN forum_posts p ON p.id = a.post_id WHERE " +
                                scope + " = :value ORDER BY a.post_id, a.position",
             soci::use(value));
        for (const soci::row& each : attachmentRows) {
            RowReader row(each);
            byId[row.text(0)]->attachments.push_back(readAttachment(row, 1));
        }
        return posts;
    });
}

std::vector<model::ForumPost> ForumRepository::posts(const std::string& channelId,
                                                     const std::string& viewerId) {
    return selectPosts("p.channel_id", channelId, viewerId);
}

std::optional<model::ForumPost> ForumRepository::findPost(const std::string& postId,
                                                          const std::string& viewerId) {
    // The list query narrowed to one id, so a single post carries the same tags, attachments and
    // vote fields as it does in the list.
    return firstOf(selectPosts("p.id", postId, viewerId));
}

void ForumRepository::insertPost(const model::ForumPost& post) {
    database_.write([&](soci::session& sql) {
        // selectPosts sorts by this number and not by created_at, so it decides where the post
        // stands in the list.
        long long sequence = nextSequence();
        // The flags are bound as integers, 0 or 1. toggleFlag calculates with these values, so
        // nothing else may be stored in the two columns.
        int pinned = post.pinned, archived = post.archived;
        long long replies = post.reply_count;
        sql << "INSERT INTO forum_posts (id, channel_id, user_id, creator_name, title, content, "
               "preview_text, "
               "pinned, archived, reply_count, created_at, last_activity, sequence) VALUES (:id, :channel, "
               ":user, :creator, :title, :content, :preview, :pinned, :archived, :replies, :created, "
               ":activity, :sequence)",
            soci::use(post.id), soci::use(post.channel_id), soci::use(post.user_id),
            soci::use(post.creator_name), soci::use(post.title), soci::use(post.content),
            soci::use(post.preview_text), soci::use(pinned), soci::use(archived), soci::use(replies),
            soci::use(post.created_at), soci::use(post.last_activity), soci::use(sequence);
        // Only the tag's id and its place in the list are stored. Name and emoji come from
        // forum_tags at each read, so whatever the caller put in those fields of `post.tags` is
        // ignored.
        for (std::size_t i = 0; i < post.tags.size(); ++i) {
            int position = static_cast<int>(i);
            sql << "INSERT INTO forum_post_tags (post_id, tag_id, position) VALUES (:post, :tag, :position)",
                soci::use(post.id), soci::use(post.tags[i].id), soci::use(position);
        }
        insertAttachments(sql, "forum_post_attachments", "post_id", post.id, post.attachments);
    });
}

// Deletes first and lets the row count tell whether there was a vote. A first call deletes 0 rows,
// inserts one and answers true; the next deletes 1 row and answers false without inserting.
bool ForumRepository::toggleUpvote(const std::string& postId, const std::string& userId) {
    // The try surrounds the whole write, so the failed write has already been left when the error
    // is looked at. Catching inside the lambda would let the write carry on after a failed
    // statement.
    try {
        return database_.write([&](soci::session& sql) {
            soci::statement removal =
                (sql.prepare << "DELETE FROM forum_upvotes WHERE post_id = :post AND user_id = :user",
                 soci::use(postId), soci::use(userId));
            removal.execute(true);
            if (removal.get_affected_rows() > 0) return false;
            sql << "INSERT INTO forum_upvotes (post_id, user_id) VALUES (:post, :user)", soci::use(postId),
                soci::use(userId);
            return true;
        });
    } catch (const soci::soci_error& error) {
        // Another click of the same user added it meanwhile: it is there, as this click wanted.
        if (isUniqueViolation(error)) return true;
        // Errors other than the duplicate vote are the caller's to handle.
        throw;
    }
}

std::int64_t ForumRepository::upvotes(const std::string& postId) {
    return database_.read([&](soci::session& sql) {
        // COUNT yields one row even when nothing matches, so a post without votes and an unknown
        // id both give 0.
        int count = 0;
        sql << "SELECT COUNT(*) FROM forum_upvotes WHERE post_id = :post", soci::use(postId),
            soci::into(count);
        return static_cast<std::int64_t>(count);
    });
}

// `column` is "pinned" or "archived". The update takes the row's lock first, so two toggles at once flip
// the flag twice rather than both reading the same old value.
std::optional<bool> ForumRepository::toggleFlag(const std::string& column, const std::string& postId) {
    // The return type is spelled out because the lambda returns both std::nullopt and a bool, from
    // which no common type could be deduced.
    return database_.write([&](soci::session& sql) -> std::optional<bool> {
        // `1 - column` turns 0 into 1 and 1 into 0, which holds only while the column contains
        // nothing else. The column name is pasted into the text, so it must stay one of the two
        // constants passed by togglePinned and toggleArchived.
        soci::statement update =
            (sql.prepare << "UPDATE forum_posts SET " + column + " = 1 - " + column + " WHERE id = :id",
             soci::use(postId));
        update.execute(true);
        // No row was changed, so there is no such post, and reading the flag back would find
        // nothing.
        if (update.get_affected_rows() == 0) return std::nullopt;
        int value = 0;
        // Reads the flag back on the same session, which sees its own update, so the answer is the
        // value this call has just set.
        sql << "SELECT " + column + " FROM forum_posts WHERE id = :id", soci::use(postId), soci::into(value);
        return value != 0;
    });
}

std::optional<bool> ForumRepository::togglePinned(const std::string& postId) {
    return toggleFlag("pinned", postId);
}

std::optional<bool> ForumRepository::toggleArchived(const std::string& postId) {
    return toggleFlag("archived", postId);
}

// Loads the replies in sequence order, then adds the attachments of all of them with a second
// query.
std::vector<model::ThreadMessage> ForumRepository::replies(const std::string& postId) {
    return database_.read([&](soci::session& sql) {
        auto replies = selectAll<model::ThreadMessage>(
            sql,
            "SELECT id, post_id, user_id, username, avatar, content, created_at FROM thread_messages "
            "WHERE post_id = :post ORDER BY sequence",
            [](const RowReader& row) {
                // The last field is the attachment list, left empty here and filled from the
                // second query.
                return model::ThreadMessage{row.text(0),         row.text(1), row.text(2), row.text(3),
                                            row.optionalText(4), row.text(5), row.text(6), {}};
            },
            postId);
        // As in selectPosts, these pointers hold only while the vector of replies is left as it
        // is.
        std::map<std::string, model::ThreadMessage*> byId;
        for (auto& reply : replies) byId[reply.id] = &reply;
        // The attachment rows know their message but not the post, so the join with
        // thread_messages is what limits them to this thread.
        soci::rowset<soci::row> rows =
            (sql.prepare << "SELECT a.message_id, a.url, a.filename, a.mimetype, a.size, a.is_spoiler "
                            "FROM thread_message_attachments a JOIN thread_messages m ON m.id = a.message_id "
                            "WHERE m.post_id = :post ORDER BY a.message_id, a.position",
             soci::use(postId));
        for (const soci::row& each : rows) {
            RowReader row(each);
            byId[row.text(0)]->attachments.push_back(readAttachment(row, 1));
        }
        return replies;
    });
}

bool ForumRepository::insertReply(const model::ThreadMessage& reply) {
    return database_.write([&](soci::session& sql) {
        // Checks that the post exists and is open, counts the reply and moves the last activity,
        // all in one statement. A separate check beforehand would leave a gap in which the post
        // could be archived.
        soci::statement count =
            (sql.prepare << "UPDATE forum_posts SET reply_count = reply_count + 1, last_activity = :at "
                            "WHERE id = :id AND archived = 0",
             soci::use(reply.created_at), soci::use(reply.post_id));
        count.execute(true);
        // Must come before the inserts. An open post with 4 replies goes to 5 and continues; an
        // archived or missing one matches 0 rows and leaves here with nothing stored.
        if (count.get_affected_rows() == 0) return false;
        long long sequence = nextSequence();
        sql << "INSERT INTO thread_messages (id, post_id, user_id, username, avatar, content, created_at, "
               "sequence) VALUES (:id, :post, :user, :name, :avatar, :content, :created, :sequence)",
            soci::use(reply.id), soci::use(reply.post_id), soci::use(reply.user_id),
            soci::use(reply.username), soci::use(reply.avatar), soci::use(reply.content),
            soci::use(reply.created_at), soci::use(sequence);
        // Follows the insert of the reply, whose id these rows refer to.
        insertAttachments(sql, "thread_message_attachments", "message_id", reply.id, reply.attachments);
        return true;
    });
}

model::ForumViewPrefs ForumRepository::viewPrefs(const std::string& userId, const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        auto stored = selectOne<model::ForumViewPrefs>(
            sql,
            "SELECT view_mode, sort_mode FROM forum_view_prefs WHERE user_id = :user AND channel_id = "
            ":channel",
            [](const RowReader& row) {
                return model::ForumViewPrefs{row.text(0), row.text(1)};
            },
            userId, channelId);
        // A user who has saved nothing for this channel gets a default-constructed ForumViewPrefs,
        // so callers need not tell the two cases apart.
        return stored.value_or(model::ForumViewPrefs{});
    });
}

void ForumRepository::saveViewPrefs(const std::string& userId, const std::string& channelId,
                                    const model::ForumViewPrefs& prefs) {
    database_.write([&](soci::session& sql) {
        // One statement both creates and replaces the preferences; `excluded` is the row that
        // could not be inserted. It needs a unique key on exactly (user_id, channel_id), or the
        // database rejects the ON CONFLICT clause.
        sql << "INSERT INTO forum_view_prefs (user_id, channel_id, view_mode, sort_mode) VALUES (:user, "
               ":channel, :view, :sort) ON CONFLICT (user_id, channel_id) DO UPDATE SET view_mode = "
               "excluded.view_mode, sort_mode = excluded.sort_mode",
            soci::use(userId), soci::use(channelId), soci::use(prefs.view_mode), soci::use(prefs.sort_mode);
    });
}

}  // namespace kestrun::store
