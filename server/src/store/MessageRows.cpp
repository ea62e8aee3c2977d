/*
 * Turns query rows into channel messages and attaches their attachments, reactions, polls and
 * votes. There are two ways in: fillDetails asks for each kind of detail separately, as select
 * does with a list of message ids, while addDetails takes one mixed stream of rows marked by kind.
 * Both index the messages by id with pointers into the caller's vector, so that vector must not
 * grow or be reordered until they return. Both end in addPollOptions, which needs the polls to be
 * in place.
 */
#include "store/MessageRows.hpp"

#include <algorithm>
#include <map>

namespace kestrun::store::message_rows {

// Numbers `count` names from `first` on: 3 from 0 gives ":p0, :p1, :p2", and 2 from 4 gives ":p4,
// :p5". A count of 0 gives an empty text.
std::string placeholders(std::size_t count, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i)
        text += (i > first ? ", :p" : ":p") + std::to_string(i);
    return text;
}

void forEachRowIn(soci::session& sql, const std::string& query, const std::vector<std::string>& ids,
                  const std::function<void(const RowReader&)>& consume) {
    // Without ids a list condition would read IN (), so the query is not run at all. This also
    // holds for a query whose condition needs no values.
    if (ids.empty()) return;
    soci::statement statement(sql);
    // Each fetch refills this one row, so `consume` must take what it needs before it returns.
    soci::row row;
    // The ids bind by position, the first to :p0, and must be attached before define_and_bind.
    // They are bound by reference, so `ids` has to stay unchanged until the last fetch.
    for (const auto& id : ids) statement.exchange(soci::use(id));
    statement.exchange(soci::into(row));
    statement.alloc();
    statement.prepare(query);
    statement.define_and_bind();
    // Runs the query without fetching, which leaves the first row to the loop.
    statement.execute(false);
    while (statement.fetch()) consume(RowReader(row));
}

// The order is fixed by the indexes in `read`. COALESCE makes a webhook's id stand in as the
// author when there is one, while the last column still tells such messages apart.
const char* const kColumns =
    "m.id, m.channel_id, COALESCE(m.webhook_id, m.user_id), m.username, m.avatar, m.content, m.created_at, "
    "m.edited_at, m.pinned, "
    "m.reply_to_id, r.username, r.content, m.webhook_id";

model::Message read(const RowReader& row) {
    model::Message message;
    message.id = row.text(0);
    message.channel_id = row.text(1);
    message.user_id = row.text(2);
    message.username = row.text(3);
    message.avatar = row.optionalText(4);
    message.content = row.text(5);
    message.created_at = row.text(6);
    message.edited_at = row.optionalText(7);
    message.pinned = row.flag(8);
    message.reply_to_id = row.optionalText(9);
    // r.username is null when the left join found no replied-to message; reply_to_id may be set
    // even so.
    if (!row.isNull(10)) message.reply_message = model::ReplyPreview{row.text(10), row.text(11)};
    message.webhook_id = row.optionalText(12);
    return message;
}

namespace {

// Reactions of one emoji stay together, in the order their first one was given.
void addReaction(model::Message& message, const std::string& emoji, std::string userId) {
    auto& reactions = message.reactions;
    auto it = std::find_if(reactions.begin(), reactions.end(),
                           [&](const model::Reaction& r) { return r.emoji == emoji; });
    // insert returns an iterator to the new entry, valid even if the vector has just moved its
    // storage. Rows of emoji A by u1, B by u2 and A by u3 end as A with u1 and u3, then B with u2.
    if (it == reactions.end()) it = reactions.insert(reactions.end(), model::Reaction{emoji, {}});
    it->users.push_back(std::move(userId));
}

// Polls are few: their options and votes are read by the polls' ids.
void addPollOptions(soci::session& sql, std::map<std::string, model::Message*>& byPoll) {
    std::vector<std::string> pollIds;
    for (const auto& [id, message] : byPoll) pollIds.push_back(id);
    std::map<std::string, model::PollOption*> byOption;
    forEachRowIn(sql,
                 "SELECT poll_id, id, text, emoji FROM poll_options WHERE poll_id IN (" +
                     placeholders(pollIds.size()) + ") ORDER BY poll_id, position",
                 pollIds, [&](const RowReader& row) {
                     // The query was limited to the keys of byPoll, so the lookup finds an
                     // existing message whose poll is set.
                     auto& options = byPoll[row.text(0)]->poll->options;
                     options.push_back({row.text(1), row.text(2), row.optionalText(3), {}, {}});
                 });
    // Pointers to options are taken in this second pass, once the lists are complete; taken during
    // the first, they would dangle as soon as a list grew.
    std::vector<std::string> optionIds;
    for (auto& [id, message] : byPoll) {
        for (auto& option : message->poll->options) {
            optionIds.push_back(option.id);
            byOption[option.id] = &option;
        }
    }
    // The join drops votes whose user has no row in users. Ids and names are appended together, so
    // the same index in both lists means the same voter, sorted by username.
    forEachRowIn(
        sql,
        "SELECT v.option_id, v.user_id, u.username FROM poll_votes v JOIN users u ON u.id = v.user_id "
        "WHERE v.option_id IN (" +
            placeholders(optionIds.size()) + ") ORDER BY u.username",
        optionIds, [&](const RowReader& row) {
            byOption[row.text(0)]->voter_ids.push_back(row.text(1));
            byOption[row.text(0)]->voter_names.push_back(row.text(2));
        });
}

}  // namespace

// `detailsOf` gets the columns, table and order and must run its query with the table under the
// alias d, passing each row to the visitor.
void fillDetails(soci::session& sql, std::vector<model::Message>& messages, const DetailQuery& detailsOf) {
    if (messages.empty()) return;
    std::map<std::string, model::Message*> byId;
    for (auto& message : messages) byId[message.id] = &message;
    // A page read by its range may meet the detail of a message stored after the page was read.
    auto messageOf = [&](const std::string& id) -> model::Message* {
        auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    detailsOf("d.message_id, d.url, d.filename, d.mimetype, d.size, d.is_spoiler", "message_attachments",
              " ORDER BY d.message_id, d.position", [&](const RowReader& row) {
                  if (model::Message* message = messageOf(row.text(0))) {
                      message->attachments.push_back(
                          {row.text(1), row.text(2), row.text(3), row.integer(4), row.flag(5)});
                  }
              });
    detailsOf("d.message_id, d.emoji, d.user_id", "reactions", " ORDER BY d.message_id, d.sequence",
              [&](const RowReader& row) {
                  if (model::Message* message = messageOf(row.text(0)))
                      addReaction(*message, row.text(1), row.text(2));
              });
    std::map<std::string, model::Message*> byPoll;
    detailsOf("d.message_id, d.id, d.question, d.allow_multiple, d.anonymous, d.closed, d.expires_at",
              "polls", "", [&](const RowReader& row) {
                  model::Message* message = messageOf(row.text(0));
                  if (message == nullptr) return;
                  // The options stay empty here and are filled in by addPollOptions once the polls
                  // are known.
                  message->poll = model::Poll{row.text(1), row.text(2),        {}, row.flag(3), row.flag(4),
                                              row.flag(5), row.optionalText(6)};
                  byPoll[row.text(1)] = message;
              });
    addPollOptions(sql, byPoll);
}

void addDetails(soci::session& sql, std::vector<model::Message>& messages,
                const std::function<void(const std::function<void(const RowReader&)>&)>& readRows) {
    if (messages.empty()) return;
    std::map<std::string, model::Message*> byId, byPoll;
    for (auto& message : messages) byId[message.id] = &message;
    // A page read by its range may meet the detail of a message stored after it.
    readRows([&](const RowReader& row) {
        auto found = byId.find(row.text(1));
        if (found == byId.end()) return;
        model::Message& message = *found->second;
        // Column 0 gives the kind and column 1 the message id; the meaning of the rest depends on
        // the kind. Column 6, for example, is an attachment's size but a poll's allow_multiple
        // flag. Rows of other kinds are ignored.
        switch (row.integer(0)) {
            case 0:
                message.attachments.push_back(
                    {row.text(2), row.text(3), row.text(4), row.integer(6), row.flag(7)});
                break;
            case 1:
                addReaction(message, row.text(2), row.text(3));
                break;
            case 2:
                message.poll = model::Poll{row.text(2), row.text(3),        {}, row.flag(6), row.flag(7),
                                           row.flag(8), row.optionalText(5)};
                byPoll[message.poll->id] = &message;
                break;
            default:
                break;
        }
    });
    // Comes after the whole stream, since byPoll is complete only then.
    addPollOptions(sql, byPoll);
}

std::vector<model::Message> select(soci::session& sql, const std::string& where,
                                   const std::vector<std::string>& params) {
    std::vector<model::Message> messages;
    forEachRowIn(sql,
                 std::string("SELECT ") + kColumns +
                     " FROM messages m LEFT JOIN messages r ON r.id = m.reply_to_id WHERE " + where,
                 params, [&](const RowReader& row) { messages.push_back(read(row)); });
    std::vector<std::string> ids;
    for (const auto& message : messages) ids.push_back(message.id);
    // The names start at :p0 again because the details run as statements of their own. With no
    // messages the list would be empty, but fillDetails returns before using it.
    const std::string in = " WHERE d.message_id IN (" + placeholders(ids.size()) + ")";
    fillDetails(sql, messages,
                [&](const std::string& columns, const std::string& table, const std::string& order,
                    const std::function<void(const RowReader&)>& visit) {
                    forEachRowIn(sql, "SELECT " + columns + " FROM " + table + " d" + in + order, ids, visit);
                });
    return messages;
}

}  // namespace kestrun::store::message_rows
