/*
 * Runs the store's query helpers against a real database, once for each engine that testEngines()
 * names. Each test creates its own TestDatabase and the table things, fills it through insert and
 * then reads through selectOne, selectAll or plain SOCI statements. The tests cover how broken
 * constraints are told apart, how nulls travel both ways and whether a query that ended early or
 * failed disturbs later ones.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/Query.hpp"

using namespace kestrun;

namespace {

// The key, the unique name and the NOT NULL give the tests three different constraints to break.
void createTable(store::Database& database) {
    database.write([](soci::session& sql) {
        sql << "CREATE TABLE things (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, note TEXT)";
    });
}

// The name is optional although the column forbids null, so that a test can break that constraint
// on purpose.
void insert(store::Database& database, const std::string& id, const std::optional<std::string>& name,
            const std::optional<std::string>& note) {
    database.write([&](soci::session& sql) {
        sql << "INSERT INTO things (id, name, note) VALUES (:id, :name, :note)", soci::use(id),
            soci::use(name), soci::use(note);
    });
}

// Which kind of failure an insert ends in: "ok", "unique" or "other".
std::string insertOutcome(store::Database& database, const std::string& id,
                          const std::optional<std::string>& name) {
    // Only database errors are sorted here; anything else escapes and fails the test.
    try {
        insert(database, id, name, std::nullopt);
        return "ok";
    } catch (const soci::soci_error& error) {
        return store::isUniqueViolation(error) ? "unique" : "other";
    }
}

}  // namespace

// The parameter is the engine's name, handed to TestDatabase.
class StoreHelpers : public testing::TestWithParam<std::string> {};

TEST_P(StoreHelpers, TellsUniqueViolationsFromOtherBrokenConstraints) {
    TestDatabase test(GetParam());
    createTable(test.database());
    EXPECT_EQ(insertOutcome(test.database(), "a", "Anna"), "ok");
    // The rows build on the "Anna" stored above under "a". Each of the first three breaks one
    // constraint only: "Berta" is a new name under a used key. The last shows that an insert still
    // works after the failures.
    struct Case {
        std::string id;
        std::optional<std::string> name;
        std::string outcome;
    } cases[] = {
        {"b", "Anna", "unique"},       // taken name
        {"a", "Berta", "unique"},      // taken key
        {"c", std::nullopt, "other"},  // missing name
        {"d", "Doris", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(insertOutcome(test.database(), c.id, c.name), c.outcome) << c.id;
}

TEST_P(StoreHelpers, OptionalValuesBindAsNullAndReadBack) {
    TestDatabase test(GetParam());
    createTable(test.database());
    insert(test.database(), "with", "Mit", std::string("Notiz"));
    insert(test.database(), "without", "Ohne", std::nullopt);
    test.database().read([](soci::session& sql) {
        // Counting with IS NULL shows that a missing note is stored as a real null, not as empty
        // text.
        int nulls = 0;
        sql << "SELECT COUNT(*) FROM things WHERE note IS NULL", soci::into(nulls);
        EXPECT_EQ(nulls, 1);
        for (const auto& [id, expected] :
             {std::pair<std::string, std::optional<std::string>>{"with", "Notiz"},
              {"without", std::nullopt}}) {
            // Starts with a value, so reading a null has to clear it; a variable left untouched
            // would still hold "vorher".
            std::optional<std::string> note = std::string("vorher");
            sql << "SELECT note FROM things WHERE id = :id", soci::use(id), soci::into(note);
            EXPECT_EQ(note, expected) << id;
        }
    });
}

TEST_P(StoreHelpers, SelectOneAnswersTheFirstRowOrNone) {
    TestDatabase test(GetParam());
    createTable(test.database());
    insert(test.database(), "a", "Anna", std::nullopt);
    insert(test.database(), "b", "Berta", std::nullopt);
    test.database().read([](soci::session& sql) {
        auto name = [](const store::RowReader& row) { return row.text(0); };
        EXPECT_EQ(store::selectOne<std::string>(sql, "SELECT name FROM things WHERE id = :id", name,
                                                std::string("b")),
                  "Berta");
        EXPECT_EQ(store::selectOne<std::string>(sql, "SELECT name FROM things WHERE id = :id", name,
                                                std::string("nix")),
                  std::nullopt);
        // Both rows match here, and the descending order puts "Berta" first.
        EXPECT_EQ(store::selectOne<std::string>(sql, "SELECT name FROM things ORDER BY name DESC", name),
                  "Berta");
    });
}

// In SQLite a statement that is stopped but not reset keeps its read transaction open, and that
// connection would go on seeing old data. selectOne stops after one of several rows, so this test
// checks that a later read sees a row written in between.
TEST_P(StoreHelpers, AQueryStoppedAfterItsFirstRowLeavesLaterReadsCurrent) {
    TestDatabase test(GetParam());
    store::Database& database = test.database();
    createTable(database);
    insert(database, "a", "Anna", std::nullopt);
    insert(database, "b", "Berta", std::nullopt);
    auto name = [](const store::RowReader& row) { return row.text(0); };
    auto firstName = [&] {
        return database.read([&](soci::session& sql) {
            return store::selectOne<std::string>(sql, "SELECT name FROM things ORDER BY name", name);
        });
    };
    auto names = [&] {
        return database.read([&](soci::session& sql) {
            return store::selectAll<std::string>(sql, "SELECT name FROM things ORDER BY id", name);
        });
    };
    EXPECT_EQ(firstName(), "Anna");
    // Written through another connection while this thread holds the one it read with.
    database.read([&](soci::session&) { insert(database, "c", "Aaron", std::nullopt); });
    // Sorted by id (a, b, c), so the new row comes last.
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "Berta", "Aaron"}));
    // The same query as before now starts with "Aaron", which sorts ahead of "Anna".
    EXPECT_EQ(firstName(), "Aaron");
}

TEST_P(StoreHelpers, AQueryWhoseRowsCannotBeReadRunsAgainAfterwards) {
    TestDatabase test(GetParam());
    createTable(test.database());
    insert(test.database(), "a", "Anna", std::nullopt);
    insert(test.database(), "7", "Sieben", std::nullopt);
    // Reads the text column id as a number, which works for "7" and throws for "a".
    auto number = [](const store::RowReader& row) { return row.integer(0); };
    auto numberOf = [&](const std::string& name) {
        return test.database().read([&](soci::session& sql) {
            return store::selectOne<std::int64_t>(sql, "SELECT id FROM things WHERE name = :name", number,
                                                  name);
        });
    };
    // The exception leaves selectOne in the middle of a result. The same SQL then has to run again
    // with another name, and the error must not stick to it.
    EXPECT_THROW(numberOf("Anna"), std::invalid_argument);
    EXPECT_EQ(numberOf("Sieben"), 7);
    EXPECT_EQ(numberOf("Niemand"), std::nullopt);
}

// Without this line the TEST_P cases above would have no engine to run on.
INSTANTIATE_TEST_SUITE_P(Engines, StoreHelpers, testing::ValuesIn(testEngines()));
