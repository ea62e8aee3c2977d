#include "store/MessageSearchRepository.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "store/Database.hpp"
#include "store/MessageRows.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/SearchWords.hpp"
#include "store/WordFolding.hpp"

namespace kestrun::store {
namespace {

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
    filters.sql += " AND m.channel_id IN (" + message_rows::placeholders(search.channel_ids.size(), 1) + ")";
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
    message_rows::forEachRowIn(sql, query, params, [&](const RowReader& row) {
        found.push_back({row.text(0), row.integer(1)});
    });
    return found;
}

// How many rows PostgreSQL's planner expects its index to find for the words' query (:p0).
double estimatedMatches(soci::session& sql, const std::string& match, const std::string& words) {
    double estimate = 0;
    message_rows::forEachRowIn(sql, "EXPLAIN (FORMAT JSON) SELECT 1 FROM messages m WHERE " + match, {words},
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
        message_rows::forEachRowIn(sql, "SELECT COUNT(*) FROM (" + query + ") counted", params,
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

}  // namespace

model::SearchPage MessageSearchRepository::search(const model::MessageSearch& search) {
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
            message_rows::select(sql, "m.id IN (" + message_rows::placeholders(ids.size()) + ")", ids);
        std::map<std::string, std::size_t> rank;
        for (std::size_t i = 0; i < ids.size(); ++i) rank[ids[i]] = i;
        std::sort(found.begin(), found.end(),
                  [&](const model::Message& a, const model::Message& b) { return rank[a.id] < rank[b.id]; });
        page.messages = std::move(found);
        return page;
    });
}

std::size_t MessageSearchRepository::foldOlderMessages(std::size_t batch) {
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

}  // namespace kestrun::store
