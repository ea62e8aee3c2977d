/*
 * Checks message search on each engine, from the splitting of migration scripts to finding,
 * ranking and paging. The tests on older data migrate in two steps: they stop before the migration
 * of interest, write rows with plain SQL as they would have been stored then, and run the rest.
 * After that, messages change through MessageRepository and are looked up through
 * MessageSearchRepository, so an insert, edit or removal has to reach the index without further
 * help. The seeded user u1, server s1 and channel c1 are shared by the helpers that build messages
 * and searches.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MessageRepository.hpp"
#include "store/MessageSearchRepository.hpp"
#include "store/Migrations.hpp"
#include "store/SearchWords.hpp"

using namespace kestrun;

namespace {

// Splits the embedded migrations at a version. With true it gives the lower versions, with false
// the given version and those above it, so 8 yields up to 7 and then from 8 on. Both halves
// together hold each migration once, in the embedded order.
std::vector<store::Migration> migrationsBefore(int version, bool before) {
    std::vector<store::Migration> chosen;
    for (const auto& migration : store::embeddedMigrations()) {
        if ((migration.version < version) == before) chosen.push_back(migration);
    }
    return chosen;
}

// Needs the tables to exist, so it runs after a migrate(). Two tests call it on a half-migrated
// schema, so it may name only columns that exist by then.
void seedServer(store::Database& database) {
    database.write([](soci::session& sql) {
        sql << "INSERT INTO users (id, username, username_key, email, password_hash, created_at) "
               "VALUES ('u1', 'Anna', 'anna', 'anna@example.org', 'h', '2026-01-01T00:00:00.000Z')";
        sql << "INSERT INTO servers (id, name, invite_code, owner_id, created_at, updated_at) "
               "VALUES ('s1', 'Club', 'inv', 'u1', 'now', 'now')";
        sql << "INSERT INTO channels (id, server_id, name, type) VALUES ('c1', 's1', 'allgemein', 'text')";
    });
}

model::Message message(const std::string& id, const std::string& content) {
    model::Message m;
    m.id = id;
    m.channel_id = "c1";
    m.user_id = "u1";
    m.username = "Anna";
    m.content = content;
    m.created_at = "2026-01-01T00:00:00.000Z";
    return m;
}

// The text goes through searchWords(), as the repository takes words and not raw text. The search
// covers c1 only and keeps the default limit unless a test changes it.
model::MessageSearch searchFor(const std::string& text,
                               std::optional<model::AttachmentKind> has = std::nullopt) {
    model::MessageSearch search;
    search.words = store::searchWords(text);
    search.has = has;
    search.channel_ids = {"c1"};
    return search;
}

std::vector<std::string> idsOf(const model::SearchPage& page) {
    std::vector<std::string> ids;
    for (const auto& m : page.messages) ids.push_back(m.id);
    return ids;
}

std::vector<std::string> found(store::MessageSearchRepository& searching, const std::string& text,
                               std::optional<model::AttachmentKind> has = std::nullopt) {
    return idsOf(searching.search(searchFor(text, has)));
}

// Messages written straight into the table, as an older server stored them: without their other spellings.
void insertOlder(store::Database& database,
                 const std::vector<std::pair<std::string, std::string>>& messages) {
    database.write([&](soci::session& sql) {
        // Counts up in the order given, so the last message of the list is the newest. The ranking
        // expectations depend on this.
        long long sequence = 1;
        for (const auto& [id, content] : messages) {
            sql << "INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence) "
                   "VALUES (:id, 'c1', 'u1', 'Anna', :content, 'now', :sequence)",
                soci::use(id), soci::use(content), soci::use(sequence);
            ++sequence;
        }
    });
}

}  // namespace

TEST(MigrationStatements, RunOnlyOnTheEngineTheirSectionNames) {
    // Table a stands before any marker and d after "all", so both engines get them; b and c each
    // belong to one engine. The marker lines themselves do not appear in the statements.
    const std::string sql =
        "CREATE TABLE a (x INTEGER);\n-- engine: sqlite\nCREATE TABLE b (x INTEGER);\n"
        "-- engine: postgresql\nCREATE TABLE c (x INTEGER);\n-- engine: all\nCREATE TABLE d (x INTEGER);\n";
    EXPECT_EQ(store::statementsOf(sql, store::Engine::Sqlite),
              (std::vector<std::string>{"CREATE TABLE a (x INTEGER);\n", "CREATE TABLE b (x INTEGER);\n",
                                        "CREATE TABLE d (x INTEGER);\n"}));
    EXPECT_EQ(store::statementsOf(sql, store::Engine::Postgresql),
              (std::vector<std::string>{"CREATE TABLE a (x INTEGER);\n", "CREATE TABLE c (x INTEGER);\n",
                                        "CREATE TABLE d (x INTEGER);\n"}));
    // An unknown engine name is an error even when the statements of another engine are asked for,
    // so a misspelt marker cannot silently drop a section.
    EXPECT_THROW(store::statementsOf("-- engine: oracle\nSELECT 1;\n", store::Engine::Sqlite),
                 std::invalid_argument);
}

class MessageSearchStore : public testing::TestWithParam<std::string> {};

TEST_P(MessageSearchStore, IndexesOlderMessagesAndFollowsEveryChange) {
    TestDatabase test(GetParam());
    // Stops at version 7, so that the message below is stored before the index exists.
    store::migrate(test.database(), migrationsBefore(8, true));
    seedServer(test.database());
    test.database().write([](soci::session& sql) {
        sql << "INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence) "
               "VALUES ('old', 'c1', 'u1', 'Anna', 'Viele GRÜSSE aus Köln', 'now', 1)";
        sql << "INSERT INTO message_attachments (message_id, position, url, filename, mimetype, size) "
               "VALUES ('old', 0, '/uploads/a.png', 'a.png', 'image/png', 10)";
    });

    // The message written before the index existed is found once the migration ran, also by its image.
    store::migrate(test.database(), migrationsBefore(8, false));
    store::MessageRepository messages(test.database());
    store::MessageSearchRepository searching(test.database());
    // The stored word is "GRÜSSE", so case must be ignored for umlauts too. "KÖL" below also shows
    // that the beginning of a word is enough to find "Köln".
    EXPECT_EQ(found(searching, "grüsse"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(searching, "KÖL"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(searching, "köln", model::AttachmentKind::Image), std::vector<std::string>{"old"});
    // The only attachment is an image/png, so the same word with the file filter finds nothing.
    EXPECT_TRUE(found(searching, "köln", model::AttachmentKind::File).empty());

    messages.insert(message("new", "Grüße zurück"));
    EXPECT_EQ(found(searching, "grü"), (std::vector<std::string>{"new", "old"}));
    messages.updateContent("new", "Schönen Abend", "2026-01-01T01:00:00.000Z");
    // The old words must leave the index with the edit, or "new" would still be found by text it
    // no longer has.
    EXPECT_EQ(found(searching, "grü"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(searching, "abend"), std::vector<std::string>{"new"});
    messages.remove("old");
    EXPECT_TRUE(found(searching, "köln").empty());

    // A deleted channel takes its messages out of the index; the index still agrees with the table.
    store::ChannelRepository(test.database()).deleteChannel("c1");
    EXPECT_TRUE(found(searching, "abend").empty());
    // This special insert adds no row: it makes SQLite's full-text index check itself, and the
    // statement fails if the index is damaged. It is SQLite syntax, hence the condition.
    if (GetParam() == "sqlite") {
        EXPECT_NO_THROW(test.database().write([](soci::session& sql) {
            sql << "INSERT INTO message_search (message_search) VALUES ('integrity-check')";
        }));
    }
}

TEST_P(MessageSearchStore, FindsOtherSpellingsOnceTheyAreFoldedAndRanksExactMatchesFirst) {
    TestDatabase test(GetParam());
    store::migrate(test.database(), migrationsBefore(16, true));
    seedServer(test.database());
    // Stored in this order, umlaut is the oldest and street the newest.
    insertOlder(test.database(), {{"umlaut", "Frau Müller kommt"},
                                  {"spelt", "Frau Mueller kommt"},
                                  {"plain", "Frau Muller kommt"},
                                  {"street", "Die Straße ist frei"}});
    store::migrate(test.database(), migrationsBefore(16, false));
    store::MessageRepository messages(test.database());
    store::MessageSearchRepository searching(test.database());

    // Before their spellings are computed, older messages are found as written only.
    EXPECT_EQ(found(searching, "müller"), (std::vector<std::string>{"umlaut", "plain", "spelt"}));
    // The searched "müller" above already reaches the plain and the "ue" spelling, but not the
    // other way round: a stored "Müller" is found by "mueller" only once its own spellings are
    // stored.
    EXPECT_EQ(found(searching, "mueller"), std::vector<std::string>{"spelt"});
    EXPECT_TRUE(found(searching, "strasse").empty());
    // Four messages in batches of 3 give 3, then 1, then 0, which ends the loop. Messages without
    // an umlaut count as well, since they too have to be marked as done.
    std::size_t stored = 0;
    while (std::size_t batch = searching.foldOlderMessages(3)) stored += batch;
    EXPECT_EQ(stored, 4u);
    EXPECT_EQ(searching.foldOlderMessages(3), 0u);

    messages.insert(message("new", "Übung macht den Meister"));
    // Expected ids in order. For "mueller" the exact "spelt" comes first, then "umlaut"; "plain"
    // is missing because Mueller and Muller do not find each other, only Müller finds both.
    // "kommt" is exact in three messages, so there age alone decides: plain, spelt, umlaut.
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    } cases[] = {
        // The exact match first, then the other spellings, newest first.
        {"Müller", {"umlaut", "plain", "spelt"}},
        {"mueller", {"spelt", "umlaut"}},
        {"muller", {"plain", "umlaut"}},
        {"MUL", {"plain", "umlaut"}},
        {"strasse", {"street"}},
        {"STRASSE", {"street"}},
        {"straße", {"street"}},
        {"ubung", {"new"}},
        {"Uebung", {"new"}},
        {"Ueb", {"new"}},
        {"frau muller", {"plain", "umlaut"}},
        {"kommt", {"plain", "spelt", "umlaut"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(searching, c.text), c.ids);
    }

    // An edit keeps the spellings current.
    messages.updateContent("new", "Die Übung fällt aus", "2026-01-01T01:00:00.000Z");
    EXPECT_EQ(found(searching, "fallt"), std::vector<std::string>{"new"});
    EXPECT_TRUE(found(searching, "meister").empty());
    messages.remove("street");
    EXPECT_TRUE(found(searching, "strasse").empty());
    if (GetParam() == "sqlite") {
        EXPECT_NO_THROW(test.database().write([](soci::session& sql) {
            sql << "INSERT INTO message_search (message_search) VALUES ('integrity-check')";
        }));
    }
}

TEST_P(MessageSearchStore, PagesThroughEveryMatchOnceAndCountsThem) {
    TestDatabase test(GetParam());
    store::migrate(test.database());
    seedServer(test.database());
    store::MessageRepository messages(test.database());
    store::MessageSearchRepository searching(test.database());
    // Seven exact matches and five in another spelling, interleaved in time.
    std::vector<std::string> exact, other;
    // The even numbers and 11 get the umlaut, which makes seven exact matches; 1, 3, 5, 7 and 9
    // make the other five. Each id is put at the front, so both lists run from newest to oldest,
    // and m8 is expected before the newer m9.
    for (int i = 0; i < 12; ++i) {
        std::string id = "m" + std::to_string(i);
        bool umlaut = i % 2 == 0 || i == 11;
        messages.insert(
            message(id, umlaut ? "Grüße Nummer " + std::to_string(i) : "Gruesse " + std::to_string(i)));
        (umlaut ? exact : other).insert((umlaut ? exact : other).begin(), id);
    }
    ASSERT_EQ(exact.size(), 7u);
    std::vector<std::string> expected = exact;
    expected.insert(expected.end(), other.begin(), other.end());

    // The limits place the page breaks differently: 3 gives a third page of m0, m9 and m7 across
    // both ranks, 7 breaks exactly between them, 12 fits all matches and 20 exceeds them.
    for (int limit : {1, 3, 7, 12, 20}) {
        SCOPED_TRACE(limit);
        model::MessageSearch search = searchFor("grüße");
        search.limit = limit;
        std::vector<std::string> all;
        // The bound ends the test if a cursor never advances; limit 1 needs the most pages, one
        // for each of the 12 matches.
        for (int pages = 0; pages < 20; ++pages) {
            model::SearchPage page = searching.search(search);
            EXPECT_EQ(page.total, 12);
            EXPECT_TRUE(page.total_exact);
            EXPECT_LE(page.messages.size(), static_cast<std::size_t>(limit));
            auto ids = idsOf(page);
            all.insert(all.end(), ids.begin(), ids.end());
            if (!page.next) break;
            search.cursor = *page.next;
        }
        EXPECT_EQ(all, expected);
    }

    // Past the bound the count stops: one more than it says "more than" that many.
    test.database().write([](soci::session& sql) {
        // Sequences from 1000 on make these newer than the twelve messages above. An exact match
        // must still lead the page, so rank goes before age even with this many matches.
        for (int i = 0; i < model::SearchPage::kCountedAtMost; ++i) {
            std::string id = "bulk" + std::to_string(i);
            long long sequence = 1000 + i;
            sql << "INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence, "
                   "search_folded) VALUES (:id, 'c1', 'u1', 'Anna', 'Gruesse', 'now', :sequence, '')",
                soci::use(id), soci::use(sequence);
        }
    });
    model::SearchPage page = searching.search(searchFor("grüße"));
    EXPECT_EQ(page.total, model::SearchPage::kCountedAtMost + 1);
    EXPECT_FALSE(page.total_exact);
    EXPECT_EQ(idsOf(page).front(), exact.front());
}

INSTANTIATE_TEST_SUITE_P(Engines, MessageSearchStore, testing::ValuesIn(testEngines()));
