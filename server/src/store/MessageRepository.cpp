#include "store/MessageRepository.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/SearchWords.hpp"
#include "store/Sequence.hpp"
#include "store/WordFolding.hpp"

namespace kestrun::store {
namespace {

// ":p<first>, :p<first + 1>, …", `count` of them.
std::string placeholders(std::size_t count, std::size_t first = 0) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i)
        text += (i > first ? ", :p" : ":p") + std::to_string(i);
    return text;
}

// Runs `query` whose IN list is `ids` (bound as :p0, :p1, …) and hands each row to `consume`.
template <class Consume>
void forEachRowIn(soci::session& sql, const std::string& query, const std::vector<std::string>& ids,
                  Consume consume) {
    if (ids.empty()) return;
    soci::statement statement(sql);
    soci::row row;
    for (const auto& id : ids) statement.exchange(soci::use(id));
    statement.exchange(soci::into(row));
    statement.alloc();
    statement.prepare(query);
    statement.define_and_bind();
    statement.execute(false);
    while (statement.fetch()) consume(RowReader(row));
}

const char* const kMessageColumns =
    "m.id, m.channel_id, COALESCE(m.webhook_id, m.user_id), m.username, m.avatar, m.content, m.created_at, "
    "m.edited_at, m.pinned, "
    "m.reply_to_id, r.username, r.content, m.webhook_id";

model::Message readMessage(const RowReader& row) {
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
    if (!row.isNull(10)) message.reply_message = model::ReplyPreview{row.text(10), row.text(11)};
    message.webhook_id = row.optionalText(12);
    return message;
}

// Adds attachments, reactions and polls to the messages, with one query each.
void fillDetails(soci::session& sql, std::vector<model::Message>& messages) {
    std::vector<std::string> ids;
    std::map<std::string, model::Message*> byId;
    for (auto& message : messages) {
        ids.push_back(message.id);
        byId[message.id] = &message;
    }
    std::string in = "(" + placeholders(ids.size()) + ")";
    forEachRowIn(sql,
                 "SELECT message_id, url, filename, mimetype, size, is_spoiler FROM message_attachments "
                 "WHERE message_id IN " +
                     in + " ORDER BY message_id, position",
                 ids, [&](const RowReader& row) {
                     byId[row.text(0)]->attachments.push_back(
                         {row.text(1), row.text(2), row.text(3), row.integer(4), row.flag(5)});
                 });
    forEachRowIn(sql,
                 "SELECT message_id, emoji, user_id FROM reactions WHERE message_id IN " + in +
                     " ORDER BY message_id, sequence",
                 ids, [&](const RowReader& row) {
                     auto& reactions = byId[row.text(0)]->reactions;
                     std::string emoji = row.text(1);
                     auto it = std::find_if(reactions.begin(), reactions.end(),
                                            [&](const model::Reaction& r) { return r.emoji == emoji; });
                     if (it == reactions.end())
                         it = reactions.insert(reactions.end(), model::Reaction{emoji, {}});
                     it->users.push_back(row.text(2));
                 });
    std::map<std::string, model::Message*> byPoll;
    forEachRowIn(sql,
                 "SELECT message_id, id, question, allow_multiple, anonymous, closed, expires_at FROM polls "
                 "WHERE message_id IN " +
                     in,
                 ids, [&](const RowReader& row) {
                     model::Message* message = byId[row.text(0)];
                     message->poll =
                         model::Poll{row.text(1), row.text(2),        {}, row.flag(3), row.flag(4),
                                     row.flag(5), row.optionalText(6)};
                     byPoll[row.text(1)] = message;
                 });
    std::vector<std::string> pollIds;
    for (const auto& [id, message] : byPoll) pollIds.push_back(id);
    std::map<std::string, model::PollOption*> byOption;
    forEachRowIn(sql,
                 "SELECT poll_id, id, text, emoji FROM poll_options WHERE poll_id IN (" +
                     placeholders(pollIds.size()) + ") ORDER BY poll_id, position",
                 pollIds, [&](const RowReader& row) {
                     auto& options = byPoll[row.text(0)]->poll->options;
                     options.push_back({row.text(1), row.text(2), row.optionalText(3), {}, {}});
                 });
    std::vector<std::string> optionIds;
    for (auto& [id, message] : byPoll) {
        for (auto& option : message->poll->options) {
            optionIds.push_back(option.id);
            byOption[option.id] = &option;
        }
    }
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

std::vector<model::Message> selectMessages(soci::session& sql, const std::string& where,
                                           const std::vector<std::string>& params) {
    std::vector<model::Message> messages;
    forEachRowIn(sql,
                 std::string("SELECT ") + kMessageColumns +
                     " FROM messages m LEFT JOIN messages r ON r.id = m.reply_to_id WHERE " + where,
                 params, [&](const RowReader& row) { messages.push_back(readMessage(row)); });
    fillDetails(sql, messages);
    return messages;
}

// "image" when an attachment is an image, "file" when one is something else, space-separated.
std::string attachmentKinds(const std::vector<model::Attachment>& attachments) {
    bool image = false, file = false;
    for (const auto& attachment : attachments) {
        (attachment.mimetype.rfind("image/", 0) == 0 ? image : file) = true;
    }
    return image && file ? "image file" : image ? "image" : file ? "file" : "";
}

// How many of the newest messages PostgreSQL reads one by one before it asks the full-text index.
constexpr int kRecentWindow = 20000;

// The conditions of a search besides its words, with their values; the words' query is :p0.
struct SearchFilters {
    std::string sql;
    std::vector<std::string> params;
};

SearchFilters filtersOf(Engine engine, const model::MessageSearch& search, const std::string& query) {
    SearchFilters filters{"", {query}};
    if (engine == Engine::Sqlite && search.has) {
        filters.sql += search.has == model::AttachmentKind::Image ? " AND m.attachment_kinds LIKE '%image%'"
                                                                  : " AND m.attachment_kinds LIKE '%file%'";
    }
    filters.sql += " AND m.channel_id IN (" + placeholders(search.channel_ids.size(), 1) + ")";
    filters.params.insert(filters.params.end(), search.channel_ids.begin(), search.channel_ids.end());
    if (search.author_id) {
        filters.sql += " AND m.webhook_id IS NULL AND m.user_id = :p" + std::to_string(filters.params.size());
        filters.params.push_back(*search.author_id);
    }
    return filters;
}

// How PostgreSQL matches a row against the words' query, with the attachment filter.
std::string tsMatch(const model::MessageSearch& search) {
    // The server writes the query's lexemes itself, as the index holds them: no parser may change them.
    std::string query = "CAST(lower(CAST(:p0 AS text) COLLATE \"und-x-icu\") AS tsquery)";
    if (search.has) {
        const std::string kind = search.has == model::AttachmentKind::Image ? "image" : "file";
        query = "(" + query + " && '''has/" + kind + "'''::tsquery)";
    }
    return "m.search_words @@ " + query;
}

// The words' query of one part: the exact matches, or the matches in another spelling that are not exact.
std::string partQuery(Engine engine, const std::vector<std::string>& words, bool exact) {
    if (engine == Engine::Sqlite) {
        if (exact) return fts5ExactQuery(words);
        return "(" + fts5ForgivingQuery(words) + ") NOT (" + fts5ExactQuery(words) + ")";
    }
    if (exact) return tsQuery(words);
    return "(" + tsForgivingQuery(words) + ") & (" + tsOtherSpellingQuery(words) + ") & !(" + tsQuery(words) +
           ")";
}

struct Found {
    std::string id;
    long long position = 0;  // SQLite: the index's rowid; PostgreSQL: the sequence
};

std::vector<Found> collect(soci::session& sql, const std::string& query,
                           const std::vector<std::string>& params) {
    std::vector<Found> found;
    forEachRowIn(sql, query, params, [&](const RowReader& row) {
        found.push_back({row.text(0), row.integer(1)});
    });
    return found;
}

// How many rows PostgreSQL's planner expects its index to find for the words' query (:p0).
double estimatedMatches(soci::session& sql, const std::string& match, const std::string& words) {
    double estimate = 0;
    forEachRowIn(sql, "EXPLAIN (FORMAT JSON) SELECT 1 FROM messages m WHERE " + match, {words},
                 [&](const RowReader& row) {
                     std::string plan = row.text(0);
                     std::size_t at = plan.find("\"Plan Rows\":");
                     if (at != std::string::npos) estimate = std::atof(plan.c_str() + at + 12);
                 });
    return estimate;
}

// Below this many expected matches PostgreSQL sorts all of them sooner than it reads the newest messages.
// (A word it has no statistics for, it expects in one message of 200.)
constexpr double kFewMatches = 10000;

// Up to `limit` messages of one part of the search, newest first, from before `before` when given.
std::vector<Found> searchPart(soci::session& sql, Engine engine, const model::MessageSearch& search,
                              bool exact, std::optional<long long> before, int limit) {
    SearchFilters filters = filtersOf(engine, search, partQuery(engine, search.words, exact));
    const std::string limitText = " LIMIT " + std::to_string(limit);
    if (engine == Engine::Sqlite) {
        // The index leads and walks its matches newest first (its rowid is the message's, which grows with
        // every message sent), so a common word stops after `limit` hits instead of sorting all of them.
        std::string below = before ? " AND message_search.rowid < " + std::to_string(*before) : "";
        return collect(sql,
                       "SELECT m.id, message_search.rowid FROM message_search CROSS JOIN messages m ON "
                       "m.rowid = message_search.rowid WHERE message_search MATCH :p0" +
                           below + filters.sql + " ORDER BY message_search.rowid DESC" + limitText,
                       filters.params);
    }
    // A GIN index yields its matches unordered: for a common word, sorting them all takes long. Among the
    // newest messages, though, a common word soon finds enough; when these hold `limit` hits, those are the
    // newest of all. A search in one channel takes that channel's newest, which hold more of its hits.
    const std::string match = tsMatch(search);
    std::string newest = "SELECT id, channel_id, user_id, webhook_id, sequence, search_words FROM messages ";
    std::vector<std::string> windowParams, conditions;
    if (search.channel_ids.size() == 1) {
        conditions.push_back("channel_id = :window");
        windowParams.push_back(search.channel_ids.front());
    }
    if (before) conditions.push_back("sequence < " + std::to_string(*before));
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        newest += (i == 0 ? "WHERE " : "AND ") + conditions[i] + " ";
    }
    windowParams.insert(windowParams.end(), filters.params.begin(), filters.params.end());
    // A rare word goes to the index at once (below). The planner takes a word and its other spellings for
    // independent, which they are not ("~koln" goes with "köln"): the other spellings' part is judged by
    // the words in any spelling and by their other spellings alone, whichever is rarer.
    double expected =
        estimatedMatches(sql, match, exact ? tsQuery(search.words) : tsForgivingQuery(search.words));
    if (!exact)
        expected = std::min(expected, estimatedMatches(sql, match, tsOtherSpellingQuery(search.words)));
    bool common = expected > kFewMatches;
    std::vector<Found> found;
    if (common) {
        found = collect(sql,
                        "SELECT m.id, m.sequence FROM (" + newest + "ORDER BY sequence DESC LIMIT " +
                            std::to_string(kRecentWindow) + ") m WHERE " + match + filters.sql +
                            " ORDER BY m.sequence DESC" + limitText,
                        windowParams);
    }
    if (found.size() == static_cast<std::size_t>(limit)) return found;
    // A rarer word: its matches from the index, then sorted. "+ 0" keeps the planner from walking an index
    // on the sequence instead, which reads every message when the word is rarer than it guesses.
    std::string below = before ? " AND m.sequence + 0 < " + std::to_string(*before) : "";
    return collect(sql,
                   "SELECT m.id, m.sequence FROM messages m WHERE " + match + below + filters.sql +
                       " ORDER BY m.sequence + 0 DESC" + limitText,
                   filters.params);
}

// How many of the newest index matches a count reads at most; beyond them it answers a lower bound.
constexpr int kCountedCandidates = 10000;

// How many of the newest messages PostgreSQL reads for the lower bound of a count of common words.
constexpr int kCountedNewest = 2000;

struct Counted {
    int total = 0;
    bool exact = true;
};

// How many messages the search finds in any spelling: exactly up to `SearchPage::kCountedAtMost` while the
// words match at most about `kCountedCandidates` messages, else at least as many as the newest of those
// hold. The filters (channels, author, attachments) are read for each match, so a count reads a bounded
// number of them.
Counted countMatches(soci::session& sql, Engine engine, const model::MessageSearch& search) {
    const int atMost = model::SearchPage::kCountedAtMost;
    auto count = [&](const std::string& query, const std::vector<std::string>& params) {
        int counted = 0;
        forEachRowIn(sql, "SELECT COUNT(*) FROM (" + query + ") counted", params,
                     [&](const RowReader& row) { counted = static_cast<int>(row.integer(0)); });
        return counted;
    };
    auto bounded = [&](int found, bool exact) {
        return found > atMost ? Counted{atMost + 1, false} : Counted{found, exact};
    };
    const std::string limit = " LIMIT " + std::to_string(atMost + 1);
    if (engine == Engine::Sqlite) {
        const std::string words = fts5ForgivingQuery(search.words);
        SearchFilters filters = filtersOf(engine, search, words);
        // The index hands its matches newest first, so the newest of them are read.
        const std::string candidates =
            "SELECT rowid AS position FROM message_search WHERE message_search MATCH :p0 ORDER BY rowid DESC "
            "LIMIT " +
            std::to_string(kCountedCandidates + 1);
        int found =
            count("SELECT 1 FROM (" + candidates +
                      ") c CROSS JOIN messages m ON m.rowid = c.position WHERE 1 = 1" + filters.sql + limit,
                  filters.params);
        if (found > atMost) return bounded(found, false);
        return bounded(found, count(candidates, {words}) <= kCountedCandidates);
    }
    // PostgreSQL's index hands its matches unordered, and a LIMIT tempts the planner to read the table from
    // its start. Its estimate tells whether the words are rare enough to count all their matches through
    // the index; else the newest messages tell a lower bound, which common words soon reach.
    const std::string words = tsForgivingQuery(search.words);
    SearchFilters filters = filtersOf(engine, search, words);
    const std::string match = tsMatch(search);
    if (estimatedMatches(sql, match, words) <= kCountedCandidates) {
        return bounded(count("SELECT 1 FROM messages m WHERE " + match + filters.sql, filters.params), true);
    }
    std::string newest = "SELECT channel_id, user_id, webhook_id, search_words FROM messages ";
    std::vector<std::string> params;
    if (search.channel_ids.size() == 1) {
        newest += "WHERE channel_id = :window ";
        params.push_back(search.channel_ids.front());
    }
    params.insert(params.end(), filters.params.begin(), filters.params.end());
    return bounded(count("SELECT 1 FROM (" + newest + "ORDER BY sequence DESC LIMIT " +
                             std::to_string(kCountedNewest) + ") m WHERE " + match + filters.sql + limit,
                         params),
                   false);
}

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
    if (!row.isNull(9)) message.reply_message = model::ReplyPreview{row.text(9), row.text(10)};
    if (!row.isNull(11)) {
        message.attachment =
            model::Attachment{row.text(11), row.text(12), row.text(13), row.integer(14), row.flag(15)};
    }
    return message;
}

std::vector<model::DirectMessage> selectDirect(soci::session& sql, const std::string& where,
                                               const std::vector<std::string>& params) {
    std::vector<model::DirectMessage> messages;
    forEachRowIn(sql,
                 std::string("SELECT ") + kDirectColumns +
                     " FROM direct_messages m LEFT JOIN direct_messages r ON r.id = m.reply_to_id WHERE " +
                     where,
                 params, [&](const RowReader& row) { messages.push_back(readDirect(row)); });
    return messages;
}

}  // namespace

void MessageRepository::insert(const model::Message& message) {
    database_.write([&](soci::session& sql) {
        long long sequence = nextSequence();
        std::string kinds = attachmentKinds(message.attachments);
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
        auto messages = selectMessages(
            sql, "m.channel_id = :p0 ORDER BY m.sequence DESC LIMIT " + std::to_string(limit), {channelId});
        std::reverse(messages.begin(), messages.end());
        return messages;
    });
}

std::vector<model::Message> MessageRepository::around(const std::string& channelId,
                                                      const std::string& messageId, int reach) {
    return database_.read([&](soci::session& sql) {
        const std::string target = "(SELECT t.sequence FROM messages t WHERE t.id = :p1)";
        const std::string limit = " LIMIT " + std::to_string(reach);
        auto messages = selectMessages(
            sql, "m.channel_id = :p0 AND m.sequence < " + target + " ORDER BY m.sequence DESC" + limit,
            {channelId, messageId});
        std::reverse(messages.begin(), messages.end());
        auto from = selectMessages(sql,
                                   "m.channel_id = :p0 AND m.sequence >= " + target +
                                       " ORDER BY m.sequence LIMIT " + std::to_string(reach + 1),
                                   {channelId, messageId});
        messages.insert(messages.end(), from.begin(), from.end());
        return messages;
    });
}

std::optional<std::vector<model::Message>> MessageRepository::after(const std::string& channelId,
                                                                    const std::string& messageId, int limit) {
    return database_.read([&](soci::session& sql) -> std::optional<std::vector<model::Message>> {
        int held = 0;
        sql << "SELECT COUNT(*) FROM messages WHERE id = :id AND channel_id = :channel", soci::use(messageId),
            soci::use(channelId), soci::into(held);
        if (held == 0) return std::nullopt;
        return selectMessages(
            sql,
            "m.channel_id = :p0 AND m.sequence > (SELECT t.sequence FROM messages t WHERE t.id "
            "= :p1) ORDER BY m.sequence LIMIT " +
                std::to_string(limit),
            {channelId, messageId});
    });
}

std::optional<model::Message> MessageRepository::find(const std::string& messageId) {
    return database_.read(
        [&](soci::session& sql) { return firstOf(selectMessages(sql, "m.id = :p0", {messageId})); });
}

std::vector<model::Message> MessageRepository::pinned(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectMessages(sql, "m.channel_id = :p0 AND m.pinned = 1 ORDER BY m.sequence", {channelId});
    });
}

model::SearchPage MessageRepository::search(const model::MessageSearch& search) {
    if (search.words.empty() || search.channel_ids.empty()) return {};
    return database_.read([&](soci::session& sql) {
        const Engine engine = database_.engine();
        model::SearchPage page;
        std::vector<std::string> ids;
        model::SearchCursor at = search.cursor;
        // The exact part first, then the other spellings; one more than needed tells whether a part goes on.
        for (;;) {
            std::size_t need = static_cast<std::size_t>(search.limit) - ids.size();
            auto part = searchPart(sql, engine, search, at.exact, at.before, static_cast<int>(need + 1));
            for (std::size_t i = 0; i < std::min(need, part.size()); ++i) ids.push_back(part[i].id);
            if (part.size() > need) {
                page.next = model::SearchCursor{at.exact, need > 0 ? part[need - 1].position : at.before};
                break;
            }
            if (!at.exact) break;
            at = model::SearchCursor{false, std::nullopt};
        }
        if (!search.cursor.exact || search.cursor.before || page.next) {
            Counted counted = countMatches(sql, engine, search);
            // This page's matches and the one the cursor promises are there, whatever the count read.
            int atLeast = static_cast<int>(ids.size()) + (page.next ? 1 : 0);
            page.total = counted.exact ? counted.total : std::max(counted.total, atLeast);
            page.total_exact = counted.exact;
        } else {
            page.total = static_cast<int>(ids.size());
        }
        std::vector<model::Message> found =
            selectMessages(sql, "m.id IN (" + placeholders(ids.size()) + ")", ids);
        std::map<std::string, std::size_t> rank;
        for (std::size_t i = 0; i < ids.size(); ++i) rank[ids[i]] = i;
        std::sort(found.begin(), found.end(),
                  [&](const model::Message& a, const model::Message& b) { return rank[a.id] < rank[b.id]; });
        page.messages = std::move(found);
        return page;
    });
}

std::size_t MessageRepository::foldOlderMessages(std::size_t batch) {
    struct Unfolded {
        std::string id, content;
    };
    auto rows = database_.read([&](soci::session& sql) {
        return selectAll<Unfolded>(
            sql,
            "SELECT id, content FROM messages WHERE search_folded IS NULL ORDER BY sequence LIMIT :limit",
            [](const RowReader& row) {
                return Unfolded{row.text(0), row.text(1)};
            },
            static_cast<int>(batch));
    });
    if (rows.empty()) return 0;
    std::vector<std::string> ids, folded, contents;
    for (auto& row : rows) {
        folded.push_back(foldedText(row.content));
        ids.push_back(std::move(row.id));
        contents.push_back(std::move(row.content));
    }
    return database_.write([&](soci::session& sql) {
        // Only for the text it was made of: an edit meanwhile has stored its own.
        soci::statement update =
            (sql.prepare
                 << "UPDATE messages SET search_folded = :folded WHERE id = :id AND content = :content "
                    "AND search_folded IS NULL",
             soci::use(folded), soci::use(ids), soci::use(contents));
        update.execute(true);
        return static_cast<std::size_t>(update.get_affected_rows());
    });
}

void MessageRepository::updateContent(const std::string& messageId, const std::string& content,
                                      const std::string& editedAt) {
    database_.write([&](soci::session& sql) {
        std::string folded = foldedText(content);
        sql << "UPDATE messages SET content = :content, edited_at = :edited, search_folded = :folded "
               "WHERE id = :id",
            soci::use(content), soci::use(editedAt), soci::use(folded), soci::use(messageId);
    });
}

void MessageRepository::remove(const std::string& messageId) {
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM messages WHERE id = :id", soci::use(messageId); });
}

void MessageRepository::insertDirect(const model::DirectMessage& message) {
    database_.write([&](soci::session& sql) {
        long long sequence = nextSequence();
        const auto& attachment = message.attachment;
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
    const std::string between =
        "((m.sender_id = :p0 AND m.receiver_id = :p1) OR (m.sender_id = :p2 AND "
        "m.receiver_id = :p3))";
    return database_.read([&](soci::session& sql) -> std::optional<std::vector<model::DirectMessage>> {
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
    return database_.read(
        [&](soci::session& sql) { return firstOf(selectDirect(sql, "m.id = :p0", {messageId})); });
}

void MessageRepository::updateDirectContent(const std::string& messageId, const std::string& content,
                                            const std::string& editedAt) {
    database_.write([&](soci::session& sql) {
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
