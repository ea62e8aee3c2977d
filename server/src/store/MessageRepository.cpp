/*
 * Stores and reads channel and direct messages, handing callbacks that take a soci session to
 * database_.write or database_.read. A page of channel history is read in two steps: the message
 * rows with their sequences, then the attachments, reactions and polls within the range those
 * sequences span. Single lookups and pins go through message_rows::select, which finds details by
 * message id instead. Direct messages carry their attachment in their own row, so they need no
 * second step. Both kinds are ordered by sequence, and what is read newest first is reversed
 * before it is returned.
 */
#include "store/MessageRepository.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

#include "store/ChannelPageQueries.hpp"
#include "store/Database.hpp"
#include "store/MessageRows.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/Sequence.hpp"
#include "store/WordFolding.hpp"

namespace kestrun::store {
namespace {
// A message of a page with its place in the channel, which bounds the page's details.
struct PageRow {
    model::Message message;
    long long sequence = 0;
};

// Reads a page's rows without their details. The query must select the thirteen columns
// message_rows::read takes, at 0 to 12, and then the sequence at 13. The values in `uses` bind to
// its placeholders in the order given.
template <class... Uses>
std::vector<PageRow> pageRows(soci::session& sql, const std::string& query, const Uses&... uses) {
    return selectAll<PageRow>(
        sql, query,
        [](const RowReader& row) {
            return PageRow{message_rows::read(row), row.integer(13)};
        },
        uses...);
}

// Visits the rows of a query of fixed text, compiled once for the connection.
template <class... Uses>
void eachRow(soci::session& sql, const std::string& query, const std::function<void(const RowReader&)>& visit,
             const Uses&... uses) {
    auto each = [&](const soci::row& row) {
        visit(RowReader(row));
        return true;
    };
    // On true the rows have gone through `each` already, and running on would visit them twice. On
    // false the same query and values go through a plain soci rowset.
    if (runPrepared(sql, query, each, uses...)) return;
    // The fold chains the values with commas from left to right, so they bind in argument order.
    soci::rowset<soci::row> rows = ((sql.prepare << query), ..., soci::use(uses));
    for (const soci::row& row : rows) visit(RowReader(row));
}

// The page's messages in the order of `rows`, with their details read by the range of the page's places:
// one compiled query for all kinds, whatever the page holds, and the options and votes of its polls.
std::vector<model::Message> withDetails(soci::session& sql, const std::string& channelId,
                                        std::vector<PageRow> rows) {
    std::vector<model::Message> messages;
    // An empty page has no front row to start the range from.
    if (rows.empty()) return messages;
    // The bounds are taken over the whole page, not from its two ends, because latest passes its
    // rows newest first and around oldest first. Sequences 42, 40 and 37 give low 37 and high 42
    // in either order.
    long long low = rows.front().sequence, high = low;
    for (auto& row : rows) {
        low = std::min(low, row.sequence);
        high = std::max(high, row.sequence);
        messages.push_back(std::move(row.message));
    }
    message_rows::addDetails(sql, messages, [&](const std::function<void(const RowReader&)>& visit) {
        // Values bind by position, so the channel and its range are given three times, matching
        // the three kinds of detail that addDetails tells apart.
        eachRow(sql, channel_pages::details(), visit, channelId, low, high, channelId, low, high, channelId,
                low, high);
    });
    return messages;
}

// The message's sequence when the channel holds it.
std::optional<long long> placeOf(soci::session& sql, const std::string& channelId,
                                 const std::string& messageId) {
    // The message id binds before the channel id. A message of another channel gives nullopt just
    // like an unknown id, so a page cannot start from a place in a different channel.
    return selectOne<long long>(
        sql, channel_pages::place(),
        [](const RowReader& row) { return static_cast<long long>(row.integer(0)); }, messageId, channelId);
}

// Keeps the order the query gives; reversing is left to the caller.
template <class... Uses>
std::vector<model::Message> page(soci::session& sql, const std::string& channelId, const std::string& query,
                                 const Uses&... uses) {
    return withDetails(sql, channelId, pageRows(sql, query, uses...));
}

// "image" when an attachment is an image, "file" when one is something else, space-separated.
std::string attachmentKinds(const std::vector<model::Attachment>& attachments) {
    bool image = false, file = false;
    // rfind at position 0 tests for the prefix, and the conditional picks the flag to set.
    // image/png with application/pdf gives "image file", and no attachments give an empty string.
    // The match is case-sensitive, so Image/PNG counts as a file.
    for (const auto& attachment : attachments) {
        (attachment.mimetype.rfind("image/", 0) == 0 ? image : file) = true;
    }
    return image && file ? "image file" : image ? "image" : file ? "file" : "";
}

// readDirect reads these sixteen columns by index, 0 to 15, so a column added or moved here must
// be moved there too. The aliases m and r are those of the join in selectDirect.
const char* const kDirectColumns =
    "m.id, m.sender_id, m.receiver_id, m.username, m.avatar, m.content, m.created_at, m.edited_at, "
    "m.reply_to_id, "
    "r.username, r.content, m.attachment_url, m.attachment_filename, m.attachment_mimetype, "
    "m.attachment_size, "
    "m.attachment_is_spoiler";

model::DirectMessage readDirect(const RowReader& row) {
    model::DirectMessage message;
    message.id = row.text(0);
    message.sender_id = row.text(1);
    message.receiver_id = row.text(2);
    message.username = row.text(3);
    message.avatar = row.optionalText(4);
    message.content = row.text(5);
    message.created_at = row.text(6);
    message.edited_at = row.optionalText(7);
    message.reply_to_id = row.optionalText(8);
    // The left join leaves r.username null when there is no replied-to row, so a message can hold
    // a reply_to_id and still have no preview.
    if (!row.isNull(9)) message.reply_message = model::ReplyPreview{row.text(9), row.text(10)};
    // The URL decides whether there is an attachment; insertDirect stores it as null when the
    // message has none.
    if (!row.isNull(11)) {
        message.attachment =
            model::Attachment{row.text(11), row.text(12), row.text(13), row.integer(14), row.flag(15)};
    }
    return message;
}

// `where` becomes part of the SQL text and may go on with ORDER BY and LIMIT, while values belong
// in `params`, which fill :p0, :p1 and so on in order. With empty `params` forEachRowIn does not
// run the query, so a condition without values would find nothing.
std::vector<model::DirectMessage> selectDirect(soci::session& sql, const std::string& where,
                                               const std::vector<std::string>& params) {
    std::vector<model::DirectMessage> messages;
    message_rows::forEachRowIn(
        sql,
        std::string("SELECT ") + kDirectColumns +
            " FROM direct_messages m LEFT JOIN direct_messages r ON r.id = m.reply_to_id WHERE " + where,
        params, [&](const RowReader& row) { messages.push_back(readDirect(row)); });
    return messages;
}

}  // namespace

// The message row goes in before the attachment, poll and option rows that carry its id or the
// poll's id, all within one write callback.
void MessageRepository::insert(const model::Message& message) {
    database_.write([&](soci::session& sql) {
        // Reads order and bound messages by this number rather than by created_at. Like the other
        // locals here it needs a name, because soci::use binds by reference.
        long long sequence = nextSequence();
        std::string kinds = attachmentKinds(message.attachments);
        // Derived from the content and stored beside it, so whatever changes the content must
        // store it anew, as updateContent does.
        std::string folded = foldedText(message.content);
        sql << "INSERT INTO messages (id, channel_id, user_id, username, avatar, content, created_at, "
               "reply_to_id, sequence, attachment_kinds, webhook_id, search_folded) VALUES (:id, :channel, "
               ":user, :name, :avatar, :content, :created, :reply, :sequence, :kinds, :webhook, :folded)",
            soci::use(message.id), soci::use(message.channel_id), soci::use(message.user_id),
            soci::use(message.username), soci::use(message.avatar), soci::use(message.content),
            soci::use(message.created_at), soci::use(message.reply_to_id), soci::use(sequence),
            soci::use(kinds), soci::use(message.webhook_id), soci::use(folded);
        for (std::size_t i = 0; i < message.attachments.size(); ++i) {
            const auto& attachment = message.attachments[i];
            // The index becomes the stored position, which lets fillDetails return attachments in
            // the order they were given. The flag is widened to int for binding.
            int position = static_cast<int>(i), spoiler = attachment.is_spoiler;
            long long size = attachment.size;
            sql << "INSERT INTO message_attachments (message_id, position, url, filename, mimetype, size, "
                   "is_spoiler) "
                   "VALUES (:message, :position, :url, :filename, :mimetype, :size, :spoiler)",
                soci::use(message.id), soci::use(position), soci::use(attachment.url),
                soci::use(attachment.filename), soci::use(attachment.mimetype), soci::use(size),
                soci::use(spoiler);
        }
        if (message.poll) {
            const auto& poll = *message.poll;
            int multiple = poll.allow_multiple, anonymous = poll.anonymous;
            sql << "INSERT INTO polls (id, message_id, question, allow_multiple, anonymous, expires_at) "
                   "VALUES (:id, :message, :question, :multiple, :anonymous, :expires)",
                soci::use(poll.id), soci::use(message.id), soci::use(poll.question), soci::use(multiple),
                soci::use(anonymous), soci::use(poll.expires_at);
            // Options keep their order through the position as well; addPollOptions sorts by it
            // when reading them back.
            for (std::size_t i = 0; i < poll.options.size(); ++i) {
                int position = static_cast<int>(i);
                sql << "INSERT INTO poll_options (id, poll_id, position, text) VALUES (:id, :poll, "
                       ":position, :text)",
                    soci::use(poll.options[i].id), soci::use(poll.id), soci::use(position),
                    soci::use(poll.options[i].text);
            }
        }
    });
}

std::vector<model::Message> MessageRepository::latest(const std::string& channelId, int limit) {
    return database_.read([&](soci::session& sql) {
        auto messages = page(sql, channelId, channel_pages::newest(limit), channelId);
        // The query takes rows from the newest end so that the limit cuts off old messages;
        // reversing afterwards gives the promised order. The details are in the messages by now
        // and move with them.
        std::reverse(messages.begin(), messages.end());
        return messages;
    });
}

std::optional<std::vector<model::Message>> MessageRepository::around(const std::string& channelId,
                                                                     const std::string& messageId,
                                                                     int reach) {
    return database_.read([&](soci::session& sql) -> std::optional<std::vector<model::Message>> {
        auto at = placeOf(sql, channelId, messageId);
        if (!at) return std::nullopt;
        // Rows before the message come nearest first, so they are reversed before the rest is
        // appended. With places 1 to 9, the message at 5 and a reach of 2, this gives 4, 3, turned
        // into 3, 4; the next query adds 5, 6, 7.
        auto rows = pageRows(sql, channel_pages::before(reach), channelId, *at);
        std::reverse(rows.begin(), rows.end());
        // One more than `reach`, because this part starts with the message itself.
        auto from = pageRows(sql, channel_pages::from(reach + 1), channelId, *at);
        rows.insert(rows.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        // Details are read once for the joined rows, whose range covers both halves.
        return withDetails(sql, channelId, std::move(rows));
    });
}

std::optional<std::vector<model::Message>> MessageRepository::after(const std::string& channelId,
                                                                    const std::string& messageId, int limit) {
    return database_.read([&](soci::session& sql) -> std::optional<std::vector<model::Message>> {
        auto at = placeOf(sql, channelId, messageId);
        if (!at) return std::nullopt;
        // The rows come oldest first already, so nothing is reversed. When the message is the
        // newest one the result is an empty list, which callers must keep apart from nullopt.
        return page(sql, channelId, channel_pages::after(limit), channelId, *at);
    });
}

std::optional<model::Message> MessageRepository::find(const std::string& messageId) {
    // An id that matches no row leaves the list empty, and firstOf turns that into the optional
    // result.
    return database_.read(
        [&](soci::session& sql) { return firstOf(message_rows::select(sql, "m.id = :p0", {messageId})); });
}

std::vector<model::Message> MessageRepository::pinned(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        // The ORDER BY travels inside the condition, since select appends nothing after it.
        return message_rows::select(sql, "m.channel_id = :p0 AND m.pinned = 1 ORDER BY m.sequence",
                                    {channelId});
    });
}

void MessageRepository::updateContent(const std::string& messageId, const std::string& content,
                                      const std::string& editedAt) {
    database_.write([&](soci::session& sql) {
        // The folded copy is rewritten in the same statement as the content, so the two cannot
        // drift apart. An unknown id changes no row and is not reported.
        std::string folded = foldedText(content);
        sql << "UPDATE messages SET content = :content, edited_at = :edited, search_folded = :folded "
               "WHERE id = :id",
            soci::use(content), soci::use(editedAt), soci::use(folded), soci::use(messageId);
    });
}

void MessageRepository::remove(const std::string& messageId) {
    // An unknown id deletes nothing and raises no error.
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM messages WHERE id = :id", soci::use(messageId); });
}

void MessageRepository::insertDirect(const model::DirectMessage& message) {
    database_.write([&](soci::session& sql) {
        long long sequence = nextSequence();
        const auto& attachment = message.attachment;
        // These stay empty without an attachment and are then bound as null, which is how
        // readDirect recognises a message that has none. The spoiler flag is stored as 0 in that
        // case.
        std::optional<std::string> url, filename, mimetype;
        std::optional<long long> size;
        int spoiler = attachment && attachment->is_spoiler;
        if (attachment) {
            url = attachment->url;
            filename = attachment->filename;
            mimetype = attachment->mimetype;
            size = attachment->size;
        }
        sql << "INSERT INTO direct_messages (id, sender_id, receiver_id, username, avatar, content, "
               "created_at, "
               "reply_to_id, attachment_url, attachment_filename, attachment_mimetype, attachment_size, "
               "attachment_is_spoiler, sequence) VALUES (:id, :sender, :receiver, :name, :avatar, :content, "
               ":created, :reply, :url, :filename, :mimetype, :size, :spoiler, :sequence)",
            soci::use(message.id), soci::use(message.sender_id), soci::use(message.receiver_id),
            soci::use(message.username), soci::use(message.avatar), soci::use(message.content),
            soci::use(message.created_at), soci::use(message.reply_to_id), soci::use(url),
            soci::use(filename), soci::use(mimetype), soci::use(size), soci::use(spoiler),
            soci::use(sequence);
    });
}

std::vector<model::DirectMessage> MessageRepository::latestDirect(const std::string& userA,
                                                                  const std::string& userB, int limit) {
    return database_.read([&](soci::session& sql) {
        // The pair is bound twice, once in each direction, so both users' messages are found
        // whichever is passed first. The limit is an int, so it can be written into the text
        // directly.
        auto messages = selectDirect(sql,
                                     "(m.sender_id = :p0 AND m.receiver_id = :p1) OR (m.sender_id = :p2 AND "
                                     "m.receiver_id = :p3) ORDER BY m.sequence DESC LIMIT " +
                                         std::to_string(limit),
                                     {userA, userB, userB, userA});
        std::reverse(messages.begin(), messages.end());
        return messages;
    });
}

std::optional<std::vector<model::DirectMessage>> MessageRepository::afterDirect(const std::string& userA,
                                                                                const std::string& userB,
                                                                                const std::string& messageId,
                                                                                int limit) {
    // The outer parentheses matter because a further AND follows. Without them it would apply to
    // the second direction alone, and the first would return its messages from before the given
    // one too.
    const std::string between =
        "((m.sender_id = :p0 AND m.receiver_id = :p1) OR (m.sender_id = :p2 AND "
        "m.receiver_id = :p3))";
    return database_.read([&](soci::session& sql) -> std::optional<std::vector<model::DirectMessage>> {
        // Checked first because the sequence subquery below would give null for a missing message,
        // and comparing with null yields no rows: a vanished message would look like one with
        // nothing after it. The pair is part of the check, so a message from another conversation
        // counts as missing.
        int held = 0;
        sql << "SELECT COUNT(*) FROM direct_messages WHERE id = :id AND ((sender_id = :a1 AND receiver_id = "
               ":b1) "
               "OR (sender_id = :b2 AND receiver_id = :a2))",
            soci::use(messageId), soci::use(userA), soci::use(userB), soci::use(userB), soci::use(userA),
            soci::into(held);
        if (held == 0) return std::nullopt;
        return selectDirect(
            sql,
            between +
                " AND m.sequence > (SELECT t.sequence FROM direct_messages t WHERE t.id = :p4) "
                "ORDER BY m.sequence LIMIT " +
                std::to_string(limit),
            {userA, userB, userB, userA, messageId});
    });
}

std::optional<model::DirectMessage> MessageRepository::findDirect(const std::string& messageId) {
    // The id alone decides here; neither sender nor receiver is compared.
    return database_.read(
        [&](soci::session& sql) { return firstOf(selectDirect(sql, "m.id = :p0", {messageId})); });
}

void MessageRepository::updateDirectContent(const std::string& messageId, const std::string& content,
                                            const std::string& editedAt) {
    database_.write([&](soci::session& sql) {
        // Unlike updateContent this writes no folded copy, as insertDirect stores none for direct
        // messages.
        sql << "UPDATE direct_messages SET content = :content, edited_at = :edited WHERE id = :id",
            soci::use(content), soci::use(editedAt), soci::use(messageId);
    });
}

void MessageRepository::removeDirect(const std::string& messageId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM direct_messages WHERE id = :id", soci::use(messageId);
    });
}

}  // namespace kestrun::store
