/*
 * Runs the migrations against a real database for each engine from testEngines(). The first test
 * covers a fresh start followed by a restart, the second a migration that breaks halfway and is
 * then repaired. Both rely on migrate() returning how many migrations it applied in that call.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/Migrations.hpp"

using namespace kestrun::store;

class Migrations : public testing::TestWithParam<std::string> {};

TEST_P(Migrations, BringAnEmptyDatabaseUpToDateOnce) {
    TestDatabase test(GetParam());
    const auto& all = embeddedMigrations();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(migrate(test.database()), static_cast<int>(all.size()));
    test.database().write([](soci::session& sql) {
        sql << "INSERT INTO users (id, username, username_key, email, password_hash, created_at) "
               "VALUES ('u1', 'Anna', 'anna', 'anna@example.org', 'h', '2026-01-01T00:00:00.000Z')";
    });

    // A restart against the migrated database applies nothing and keeps the data.
    test.reopen();
    EXPECT_EQ(migrate(test.database()), 0);
    std::vector<int> expected;
    for (const auto& migration : all) expected.push_back(migration.version);
    // The applied versions must come back in the same order as the embedded list, not merely as
    // the same set.
    EXPECT_EQ(appliedVersions(test.database()), expected);
    int users = test.database().read([](soci::session& sql) {
        int count = 0;
        sql << "SELECT COUNT(*) FROM users", soci::into(count);
        return count;
    });
    EXPECT_EQ(users, 1);
}

TEST_P(Migrations, AFailingMigrationLeavesNoTrace) {
    TestDatabase test(GetParam());
    migrate(test.database());
    // The first statement is valid and the second fails, so the error arrives when a table has
    // already been created.
    std::vector<Migration> next = {
        {9001, "9001_broken",
         "CREATE TABLE half_done (id TEXT PRIMARY KEY);\nINSERT INTO no_such_table VALUES (1);\n"}};
    EXPECT_THROW(migrate(test.database(), next), soci::soci_error);
    auto versions = appliedVersions(test.database());
    EXPECT_EQ(std::count(versions.begin(), versions.end(), 9001), 0);
    // The table of the failed migration was rolled back with it, so a fixed migration can run.
    std::vector<Migration> fixed = {{9001, "9001_fixed", "CREATE TABLE half_done (id TEXT PRIMARY KEY);\n"}};
    // A result of 1 needs both halves undone: a leftover table would make CREATE TABLE fail, and a
    // recorded 9001 would make migrate() skip the entry and return 0.
    EXPECT_EQ(migrate(test.database(), fixed), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Migrations, testing::ValuesIn(testEngines()));
