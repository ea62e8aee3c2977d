/*
 * Runs a store of messages, reactions and polls on a real test database, once for each engine that
 * testEngines() names, and checks the pages read from it. The fixture migrates a fresh schema,
 * then tests write through the two repositories and read back whole pages with latest, around and
 * after. Page contents are checked against find() on each single message, so the two ways of
 * reading must agree. The last test leaves the repositories aside: it fills the table by SQL and
 * inspects the query plans of the page queries themselves.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "TestDatabase.hpp"
#include "store/ChannelPageQueries.hpp"
#include "store/MessageActionRepository.hpp"
#include "store/MessageRepository.hpp"
#include "store/Migrations.hpp"

using namespace kestrun;

// A page of a channel's history: the newest messages, those before and after one, each with every detail,
// read by the channel's index whatever else the database holds.
namespace {

// The parameter is the name of the database engine, which TestDatabase receives through
// GetParam().
class ChannelHistoryStore : public testing::TestWithParam<std::string> {
  protected:
    // The schema has to exist before the first insert, and the users come before the server that
    // names u1 as its owner. The twenty channels c0 to c19 all belong to that one server.
    void SetUp() override {
        store::migrate(test.database());
        test.database().write([](soci::session& sql) {
            insertUsers(sql, {"u1", "u2", "u3"});
            sql << "INSERT INTO servers (id, name, invite_code, owner_id, created_at, updated_at) "
                   "VALUES ('s1', 'Club', 'inv', 'u1', 'now', 'now')";
            for (int i = 0; i < kChannels; ++i) {
                std::string id = "c" + std::to_string(i);
                // The two values are bound by position, so the id also serves as the channel's
                // name.
                sql << "INSERT INTO channels (id, server_id, name, type) VALUES (:id, 's1', :name, 'text')",
                    soci::use(id), soci::use(id);
            }
        });
    }

    // The message `n` of the channel, with an attachment, a poll or a reply on some of them.
    void post(const std::string& channelId, int n) {
        // Each detail hangs on a different divisor, so that neighbouring messages differ. For n =
        // 15 the author is u2, and the message gets the png, a poll, 👍 from u3 and then u1, and 🎉
        // from u1. For n = 8 the author is u1, and it replies to message 7 and gets both reactions
        // from u1 alone.
        model::Message m;
        m.id = channelId + "-" + std::to_string(n);
        m.channel_id = channelId;
        m.user_id = n % 2 == 0 ? "u1" : "u2";
        m.username = m.user_id;
        m.content = "Nachricht " + std::to_string(n);
        // Every message gets the same time, so a page's order cannot come from created_at; the
        // expected ids follow the order of insertion.
        m.created_at = "2026-01-01T00:00:00.000Z";
        if (n % 3 == 0)
            m.attachments.push_back({"/uploads/" + m.id + ".png", "bild.png", "image/png", 10, false});
        // Only multiples of 6 get here, as a second attachment marked as a spoiler; this also
        // fixes the order in which two files are compared.
        if (n % 3 == 0 && n % 2 == 0)
            m.attachments.push_back({"/uploads/" + m.id + ".pdf", "a.pdf", "application/pdf", 20, true});
        // The reply points at the message just before, so calls for one channel go in ascending n.
        // Message 0 has no predecessor and stays without a reply.
        if (n > 0 && n % 4 == 0) m.reply_to_id = channelId + "-" + std::to_string(n - 1);
        if (n % 5 == 0) {
            m.poll = model::Poll{"poll-" + m.id,
                                 "Wann?",
                                 {{"o1-" + m.id, "Heute", {}, {}, {}}, {"o2-" + m.id, "Morgen", {}, {}, {}}},
                                 false,
                                 false,
                                 false,
                                 std::nullopt};
        }
        // The message is stored first because the reactions and votes below refer to it and its
        // poll by id.
        messages.insert(m);
        if (n % 2 == 1) actions.toggleReaction(m.id, "👍", "u3");
        if (n % 7 == 1) {
            actions.toggleReaction(m.id, "🎉", "u1");
            actions.toggleReaction(m.id, "👍", "u1");
        }
        if (m.poll) {
            // The callback decides the user's new choice; this one ignores its argument and picks
            // the second option. The first option therefore stays without voters.
            actions.vote(m.poll->id, "u3", [&](const std::vector<std::string>&) {
                return std::vector<std::string>{"o2-" + m.id};
            });
        }
    }

    // Every field of the message, for comparing a page's messages with the same messages read one by one.
    static std::string describe(const model::Message& m) {
        // A missing reply id is written as a dash, so that it differs from one that is present but
        // empty.
        std::string text = m.id + "|" + m.channel_id + "|" + m.user_id + "|" + m.username + "|" + m.content +
                           "|" + m.created_at + "|" + (m.pinned ? "pinned" : "") + "|" +
                           m.reply_to_id.value_or("-");
        if (m.reply_message) text += "|reply:" + m.reply_message->username + ":" + m.reply_message->content;
        for (const auto& a : m.attachments)
            text += "|file:" + a.url + ":" + a.filename + ":" + a.mimetype + ":" + std::to_string(a.size) +
                    (a.is_spoiler ? ":spoiler" : "");
        for (const auto& r : m.reactions) {
            text += "|" + r.emoji + ":";
            for (const auto& user : r.users) text += user + ",";
        }
        // Of a poll, this text takes the ids, texts and voter names. Flags, expiry, emoji and
        // voter ids are compared directly in APageHoldsEveryFieldOfAPollAndItsVoters.
        if (m.poll) {
            text += "|poll:" + m.poll->id + ":" + m.poll->question;
            for (const auto& option : m.poll->options) {
                text += ":" + option.id + "=" + option.text + "/";
                for (const auto& voter : option.voter_names) text += voter + ",";
            }
        }
        return text;
    }

    // The page must hold exactly these ids in this order, oldest first. The size check comes first
    // because the loop indexes both vectors; a failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void expectAsReadOneByOne(const std::vector<model::Message>& page, const std::vector<std::string>& ids) {
        ASSERT_EQ(page.size(), ids.size());
        for (std::size_t i = 0; i < page.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            EXPECT_EQ(page[i].id, ids[i]);
            auto alone = messages.find(ids[i]);
            ASSERT_TRUE(alone.has_value());
            EXPECT_EQ(describe(page[i]), describe(*alone));
        }
    }

    // Both ends are included: range("c0", 12, 18) gives seven ids, and equal ends give one.
    static std::vector<std::string> range(const std::string& channelId, int first, int last) {
        std::vector<std::string> ids;
        for (int n = first; n <= last; ++n) ids.push_back(channelId + "-" + std::to_string(n));
        return ids;
    }

    static constexpr int kChannels = 20;
    // Declared before the two repositories because members are built in this order and both take
    // their database from it.
    TestDatabase test{GetParam()};
    store::MessageRepository messages{test.database()};
    store::MessageActionRepository actions{test.database()};
};

TEST_P(ChannelHistoryStore, PagesHoldTheirMessagesWithEveryDetailAndNoneOfAnotherChannel) {
    // Two channels written in turn: the other one's messages lie within each page's range.
    for (int n = 0; n < 30; ++n) {
        post("c0", n);
        post("c1", n);
    }
    // Of 30 messages the newest ten are 20 to 29, still given oldest first. The next call asks for
    // more than the channel holds and gets all 30.
    expectAsReadOneByOne(messages.latest("c0", 10), range("c0", 20, 29));
    expectAsReadOneByOne(messages.latest("c0", 100), range("c0", 0, 29));
    struct Case {
        std::string around;
        int reach;
        std::vector<std::string> ids;
    };
    // The reach counts messages on each side of the one in the middle: around 15 with reach 3
    // gives 12 to 18, seven in all. A side that runs short is not made up for on the other, so
    // around 1 gives 0 to 4. Reach 0 leaves the message alone.
    const std::vector<Case> cases = {
        {"c0-15", 3, range("c0", 12, 18)},  // the middle
        {"c0-1", 3, range("c0", 0, 4)},     // the oldest end: fewer before it
        {"c0-29", 3, range("c0", 26, 29)},  // the newest end: none after it
        {"c0-0", 0, range("c0", 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.around);
        auto page = messages.around("c0", c.around, c.reach);
        ASSERT_TRUE(page.has_value());
        expectAsReadOneByOne(*page, c.ids);
    }
    // Unlike around, after leaves out the message it starts from: from 24 with a limit of 3 come
    // 25, 26 and 27.
    auto after = messages.after("c0", "c0-24", 3);
    ASSERT_TRUE(after.has_value());
    expectAsReadOneByOne(*after, range("c0", 25, 27));
}

// An unknown place gives nullopt, which differs from the empty page that latest gives for a
// channel without messages.
TEST_P(ChannelHistoryStore, AMessageTheChannelDoesNotHoldHasNoPageAround) {
    post("c0", 0);
    post("c1", 0);
    EXPECT_EQ(messages.around("c0", "c1-0", 50), std::nullopt);  // of another channel
    EXPECT_EQ(messages.around("c0", "nichts", 50), std::nullopt);
    messages.remove("c0-0");
    EXPECT_EQ(messages.around("c0", "c0-0", 50), std::nullopt);  // deleted meanwhile
    EXPECT_TRUE(messages.latest("c0", 100).empty());
}

TEST_P(ChannelHistoryStore, APageHoldsEveryFieldOfAPollAndItsVoters) {
    model::Message m;
    m.id = "c0-poll";
    m.channel_id = "c0";
    m.user_id = m.username = "u1";
    m.content = "Umfrage";
    m.created_at = "2026-01-01T00:00:00.000Z";
    // Both flags that are expected true later are set here. The third, closed, starts as false and
    // is changed by SQL further down.
    m.poll = model::Poll{"poll-1",
                         "Wohin?",
                         {{"o1", "Berg", {}, {}, {}}, {"o2", "See", {}, {}, {}}, {"o3", "Stadt", {}, {}, {}}},
                         true,
                         true,
                         false,
                         std::string("2026-02-01T00:00:00.000Z")};
    messages.insert(m);
    post("c0", 1);
    // The votes come in the order u3, u1, u2, which is neither the expected order nor its reverse,
    // so a page that kept the order of voting would fail.
    for (const std::string user : {"u3", "u1", "u2"}) {
        actions.vote("poll-1", user, [](const std::vector<std::string>&) {
            return std::vector<std::string>{"o1", "o3"};
        });
    }
    // Closes the poll and gives one option an emoji straight in the tables, after the votes are
    // in.
    test.database().write([](soci::session& sql) {
        sql << "UPDATE polls SET closed = 1 WHERE id = 'poll-1'";
        sql << "UPDATE poll_options SET emoji = '🏔' WHERE id = 'o1'";
    });
    auto page = messages.around("c0", "c0-1", 5);
    ASSERT_TRUE(page.has_value());
    // The poll message was inserted first, so it is the front of the page and c0-1 the back.
    ASSERT_EQ(page->size(), 2U);
    auto alone = messages.find("c0-poll");
    ASSERT_TRUE(alone.has_value() && alone->poll.has_value());
    const auto& poll = page->front().poll;
    ASSERT_TRUE(poll.has_value());
    // The page's poll and the singly read one go through the same checks. These are pointers into
    // page and alone, which both outlive the loop.
    const std::vector<const model::Poll*> both = {&*poll, &*alone->poll};
    for (const model::Poll* p : both) {
        EXPECT_EQ(p->question, "Wohin?");
        EXPECT_TRUE(p->allow_multiple);
        EXPECT_TRUE(p->anonymous);
        EXPECT_TRUE(p->closed);
        EXPECT_EQ(p->expires_at, std::optional<std::string>("2026-02-01T00:00:00.000Z"));
        ASSERT_EQ(p->options.size(), 3U);
        EXPECT_EQ(p->options[0].emoji, std::optional<std::string>("🏔"));
        EXPECT_EQ(p->options[1].emoji, std::nullopt);
        // Voters by name, whatever the order they voted in; an option nobody chose has none.
        EXPECT_EQ(p->options[0].voter_ids, (std::vector<std::string>{"u1", "u2", "u3"}));
        EXPECT_EQ(p->options[0].voter_names, (std::vector<std::string>{"u1", "u2", "u3"}));
        EXPECT_TRUE(p->options[1].voter_ids.empty());
        EXPECT_EQ(p->options[2].voter_names, (std::vector<std::string>{"u1", "u2", "u3"}));
    }
    EXPECT_FALSE(page->back().poll.has_value());
}

// Among many channels, each page query reads the channel's own rows by its index: never the whole table,
// nor all messages in order of sequence while it skips those of other channels.
TEST_P(ChannelHistoryStore, PageQueriesWalkTheChannelIndex) {
    const bool sqlite = GetParam() == "sqlite";
    // Of the 20000 rows, those with i % 11 = 10 go to c1 to c7 and the rest to c0. That leaves c3
    // with 259 rows, few enough that walking all messages in sequence would mostly skip foreign
    // ones.
    test.database().write([&](soci::session& sql) {
        // Stored in order, as messages are: nearly all in one channel, the rest spread over a few others.
        sql << "INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence, "
               "search_folded) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
               "20000) "
               "SELECT 'bulk-' || i, CASE WHEN i % 11 = 10 THEN 'c' || (1 + i % 7) ELSE 'c0' END, 'u1', "
               "'u1', "
               "'Hallo', 'now', i, '' FROM n";
        // The planner chooses by these statistics, so they are gathered after the rows are in and
        // before the first EXPLAIN.
        sql << (sqlite ? "ANALYZE" : "ANALYZE messages");
    });
    // Binds one value for each placeholder, in the order given; the fold appends a soci::use per
    // value to the prepared statement.
    auto plan = [&](const std::string& query, const auto&... values) {
        return test.database().read([&](soci::session& sql) {
            std::string text;
            soci::rowset<soci::row> rows =
                ((sql.prepare << (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + query), ...,
                 soci::use(values));
            // SQLite gives the readable step in the fourth column of a row, PostgreSQL in its only
            // one.
            for (const auto& row : rows) text += row.get<std::string>(sqlite ? 3 : 0) + "\n";
            return text;
        });
    };
    const std::string channel = "c3";
    // 2067 is the sequence of a message in c3 itself: 2067 % 11 is 10 and 2067 % 7 is 2, which
    // gives 'c' and 1 + 2. The range from 100 to 3000 encloses it.
    const long long place = 2067, low = 100, high = 3000;
    // The details query takes the channel and its range three times over, hence nine values.
    std::vector<std::pair<std::string, std::string>> plans = {
        {"newest", plan(store::channel_pages::newest(100), channel)},
        {"before", plan(store::channel_pages::before(50), channel, place)},
        {"from", plan(store::channel_pages::from(51), channel, place)},
        {"after", plan(store::channel_pages::after(100), channel, place)},
        {"details",
         plan(store::channel_pages::details(), channel, low, high, channel, low, high, channel, low, high)},
    };
    if (!sqlite) {
        // A compiled query keeps one plan for every channel, made without knowing which: that plan must
        // walk the channel's index too, not all messages from the newest while it skips the other channels'.
        auto generic = [&](const std::string& query, const std::string& arguments) {
            return test.database().read([&](soci::session& sql) {
                // Rewrites the named placeholders as PREPARE wants them: ":a AND :b" becomes "$1
                // AND $2". A name used twice gets two numbers. Any colon counts as the start of a
                // placeholder, so the query must not hold one for another purpose, such as a cast.
                std::string numbered;
                int count = 0;
                for (std::size_t i = 0; i < query.size(); ++i) {
                    if (query[i] != ':') {
                        numbered += query[i];
                        continue;
                    }
                    numbered += "$" + std::to_string(++count);
                    // Skips the letters and digits of the name and stops on its last one, since
                    // the loop's own step moves past it.
                    while (i + 1 < query.size() &&
                           (std::isalnum(static_cast<unsigned char>(query[i + 1])) != 0))
                        ++i;
                }
                // Without this setting PostgreSQL would plan the first executions for the very
                // values given, and the generic plan would not show.
                sql << "SET plan_cache_mode = force_generic_plan";
                sql << "PREPARE page AS " + numbered;
                std::string text;
                soci::rowset<std::string> rows = sql.prepare << "EXPLAIN EXECUTE page(" + arguments + ")";
                for (const auto& line : rows) text += line + "\n";
                // Frees the name for the next call and puts the setting back, so that neither
                // outlasts this check on the connection.
                sql << "DEALLOCATE page";
                sql << "RESET plan_cache_mode";
                return text;
            });
        };
        const std::string at = "'c3', 2067";
        plans.push_back({"newest, compiled", generic(store::channel_pages::newest(100), "'c3'")});
        plans.push_back({"before, compiled", generic(store::channel_pages::before(50), at)});
        plans.push_back({"from, compiled", generic(store::channel_pages::from(51), at)});
        plans.push_back({"after, compiled", generic(store::channel_pages::after(100), at)});
        std::string range = "'c3', 100, 3000";
        // Two rounds add to the first triple, which makes the same nine values as above.
        for (int kind = 1; kind < 3; ++kind) range += ", 'c3', 100, 3000";
        plans.push_back({"details, compiled", generic(store::channel_pages::details(), range)});
    }
    for (const auto& [name, text] : plans) {
        // Puts the whole plan into the failure message, since the checks below only search it for
        // words.
        SCOPED_TRACE(name + ":\n" + text);
        EXPECT_NE(text.find("messages_by_channel_page"), std::string::npos);
        EXPECT_EQ(text.find("messages_by_sequence"), std::string::npos);
        // SQLite writes SEARCH for a lookup through an index and SCAN for a walk over a whole
        // table or index, so no step of the plan may be a SCAN.
        if (sqlite) {
            EXPECT_EQ(text.find("SCAN"), std::string::npos);
        } else {
            // At this size a hash join may read the replied-to messages `r` or the reactions whole; the
            // channel's own rows come through its index all the same.
            EXPECT_EQ(text.find("Seq Scan on messages m "), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ChannelHistoryStore, testing::ValuesIn(testEngines()));

}  // namespace
