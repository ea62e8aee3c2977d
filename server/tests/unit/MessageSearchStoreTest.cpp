#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MessageRepository.hpp"
#include "store/Migrations.hpp"
#include "store/SearchWords.hpp"

using namespace kestrun;

namespace {

std::vector<store::Migration> migrationsBefore(int version, bool before) {
    std::vector<store::Migration> chosen;
    for (const auto& migration : store::embeddedMigrations()) {
        if ((migration.version < version) == before) chosen.push_back(migration);
    }
    return chosen;
}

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

std::vector<std::string> found(store::MessageRepository& messages, const std::string& text,
                               std::optional<model::AttachmentKind> has = std::nullopt) {
    model::MessageSearch search;
    search.words = store::searchWords(text);
    search.has = has;
    search.channel_ids = {"c1"};
    std::vector<std::string> ids;
    for (const auto& m : messages.search(search)) ids.push_back(m.id);
    return ids;
}

}  // namespace

TEST(MigrationStatements, RunOnlyOnTheEngineTheirSectionNames) {
    const std::string sql =
        "CREATE TABLE a (x INTEGER);\n-- engine: sqlite\nCREATE TABLE b (x INTEGER);\n"
        "-- engine: postgresql\nCREATE TABLE c (x INTEGER);\n-- engine: all\nCREATE TABLE d (x INTEGER);\n";
    EXPECT_EQ(store::statementsOf(sql, store::Engine::Sqlite),
              (std::vector<std::string>{"CREATE TABLE a (x INTEGER);\n", "CREATE TABLE b (x INTEGER);\n",
                                        "CREATE TABLE d (x INTEGER);\n"}));
    EXPECT_EQ(store::statementsOf(sql, store::Engine::Postgresql),
              (std::vector<std::string>{"CREATE TABLE a (x INTEGER);\n", "CREATE TABLE c (x INTEGER);\n",
                                        "CREATE TABLE d (x INTEGER);\n"}));
    EXPECT_THROW(store::statementsOf("-- engine: oracle\nSELECT 1;\n", store::Engine::Sqlite),
                 std::invalid_argument);
}

class MessageSearchStore : public testing::TestWithParam<std::string> {};

TEST_P(MessageSearchStore, IndexesOlderMessagesAndFollowsEveryChange) {
    TestDatabase test(GetParam());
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
    EXPECT_EQ(found(messages, "grüsse"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(messages, "KÖL"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(messages, "köln", model::AttachmentKind::Image), std::vector<std::string>{"old"});
    EXPECT_TRUE(found(messages, "köln", model::AttachmentKind::File).empty());

    messages.insert(message("new", "Grüße zurück"));
    EXPECT_EQ(found(messages, "grü"), (std::vector<std::string>{"new", "old"}));
    messages.updateContent("new", "Schönen Abend", "2026-01-01T01:00:00.000Z");
    EXPECT_EQ(found(messages, "grü"), std::vector<std::string>{"old"});
    EXPECT_EQ(found(messages, "abend"), std::vector<std::string>{"new"});
    messages.remove("old");
    EXPECT_TRUE(found(messages, "köln").empty());

    // A deleted channel takes its messages out of the index; the index still agrees with the table.
    store::ChannelRepository(test.database()).deleteChannel("c1");
    EXPECT_TRUE(found(messages, "abend").empty());
    if (GetParam() == "sqlite") {
        EXPECT_NO_THROW(test.database().write([](soci::session& sql) {
            sql << "INSERT INTO message_search (message_search) VALUES ('integrity-check')";
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MessageSearchStore, testing::ValuesIn(testEngines()));
