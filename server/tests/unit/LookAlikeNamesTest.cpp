#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "domain/LookAlikeNames.hpp"
#include "domain/NameSkeleton.hpp"
#include "domain/Refusal.hpp"
#include "store/LookAlikeRepository.hpp"
#include "store/Migrations.hpp"

using namespace kestrun;

// Rows as a version before the skeletons left them, on each engine: "anna" and a Cyrillic "аnna" that
// look alike, "bernd" with the nickname "Kapitän" in server "s", and "carla", who is in server "t" only.
class LookAlikeNamesTest : public testing::TestWithParam<std::string> {
  protected:
    LookAlikeNamesTest() : test_(GetParam()) {
        store::migrate(test_.database());
        test_.database().write([](soci::session& sql) {
            const std::vector<std::pair<std::string, std::string>> users = {
                {"u-anna", "anna"}, {"u-cyrillic", "\u0430nna"}, {"u-bernd", "bernd"}, {"u-carla", "carla"}};
            for (const auto& [id, name] : users) {
                std::string email = id + "@example.org";
                sql << "INSERT INTO users (id, username, username_key, email, password_hash, created_at) "
                       "VALUES (:id, :name, :key, :email, 'x', '2026-01-01T00:00:00.000Z')",
                    soci::use(id), soci::use(name), soci::use(name), soci::use(email);
            }
            for (const std::string server : {"s", "t"}) {
                sql << "INSERT INTO servers (id, name, invite_code, owner_id, created_at, updated_at) VALUES "
                       "(:id, 'Server', :code, 'u-anna', '2026-01-01T00:00:00.000Z', "
                       "'2026-01-01T00:00:00.000Z')",
                    soci::use(server), soci::use(server);
            }
            const std::vector<std::pair<std::string, std::string>> members = {
                {"s", "u-anna"}, {"s", "u-cyrillic"}, {"s", "u-bernd"}, {"t", "u-carla"}};
            for (const auto& [server, user] : members) {
                sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:s, :u, "
                       "'2026-01-01T00:00:00.000Z')",
                    soci::use(server), soci::use(user);
            }
            sql << "UPDATE members SET nickname = 'Kapitän' WHERE user_id = 'u-bernd'";
        });
    }

    std::string refusalOf(const std::function<void()>& check) {
        try {
            check();
        } catch (const domain::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), domain::RefusalKind::Conflict);
            return refusal.what();
        }
        return "";
    }

    int unfilledRows() {
        return test_.database().read([](soci::session& sql) {
            int users = 0, nicknames = 0;
            sql << "SELECT COUNT(*) FROM users WHERE username_skeleton IS NULL", soci::into(users);
            sql << "SELECT COUNT(*) FROM members WHERE nickname IS NOT NULL AND nickname_skeleton IS NULL",
                soci::into(nicknames);
            return users + nicknames;
        });
    }

    TestDatabase test_;
    domain::LookAlikeNames names_{test_.database()};
    store::LookAlikeRepository repository_{test_.database()};
};

TEST_P(LookAlikeNamesTest, StartUpFillsEveryOldNameOnceAndKeepsLookAlikePairs) {
    EXPECT_EQ(unfilledRows(), 5);
    EXPECT_EQ(names_.fillMissing(), 5u);
    EXPECT_EQ(unfilledRows(), 0);
    EXPECT_EQ(names_.fillMissing(), 0u);

    // Nothing refuses the two old look-alikes (the profile does not check a name sent unchanged), yet each
    // counts against any new look-alike, and against a user moving to a look-alike of another's name.
    const std::string lookAlike = domain::kLookAlikeNameText;
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("\u0430nn\u0430", ""); }), lookAlike);
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("\u0430nn\u0430", "u-anna"); }), lookAlike);
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("b\u0435rnd", "u-anna"); }), lookAlike);
    // A name differing only in case from its own holder's, or from a name taken, is left to the unique
    // key: the own name may change its case, a taken one is called taken.
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("Bernd", "u-bernd"); }), "");
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("BERND", ""); }), "");
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("anna", "u-cyrillic"); }), "");
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("annika", ""); }), "");
}

TEST_P(LookAlikeNamesTest, AFillSkipsANameChangedMeanwhile) {
    auto rows = repository_.unfilled(10);
    ASSERT_EQ(rows.size(), 4u);  // the user names first
    test_.database().write(
        [](soci::session& sql) { sql << "UPDATE users SET username = 'bernhard' WHERE id = 'u-bernd'"; });
    std::vector<std::pair<store::LookAlikeRepository::Unfilled, std::string>> skeletons;
    for (const auto& row : rows) skeletons.emplace_back(row, domain::nameSkeleton(row.name));
    EXPECT_EQ(repository_.fill(skeletons), 3u);

    // The next start-up takes the new name.
    EXPECT_EQ(names_.fillMissing(), 2u);
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("bernhard", ""); }), domain::kLookAlikeNameText);
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("bernd", ""); }), "");
}

TEST_P(LookAlikeNamesTest, NicknamesAreComparedWithinTheirServer) {
    names_.fillMissing();
    struct Case {
        std::string nickname, server, user;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"bernd", "s", "u-anna", true},               // another member's user name
        {"BERND", "s", "u-anna", true},               // in capitals
        {"Kapit\u0430\u0308n", "s", "u-anna", true},  // another member's nickname, spelt apart
        {"Kapitän", "s", "u-bernd", false},           // the own nickname
        {"bernd", "s", "u-bernd", false},             // the own user name
        {"Kapitän", "t", "u-carla", false},           // a nickname of another server
        {"bernd", "t", "u-carla", false},             // a user name of no member there
        {"carla", "s", "u-anna", false},              // the name of a member of another server
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nickname + " in " + c.server + " for " + c.user);
        EXPECT_EQ(refusalOf([&] { names_.checkNickname(c.nickname, c.server, c.user); }),
                  c.refused ? domain::kLookAlikeNameText : "");
    }
    // A user name is compared with the nicknames of the servers its holder belongs to.
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("kapit\u00e4n", "u-anna"); }), domain::kLookAlikeNameText);
    EXPECT_EQ(refusalOf([&] { names_.checkUsername("kapit\u00e4n", "u-carla"); }), "");
}

TEST_P(LookAlikeNamesTest, LookupsGoThroughTheSkeletonIndexes) {
    if (GetParam() != "sqlite") GTEST_SKIP() << "the planner of a near-empty PostgreSQL table scans anyway";
    auto plan = [&](const std::string& query) {
        return test_.database().read([&](soci::session& sql) {
            std::string text;
            soci::rowset<soci::row> rows = sql.prepare << "EXPLAIN QUERY PLAN " + query;
            for (const auto& row : rows) text += row.get<std::string>(3) + "\n";
            return text;
        });
    };
    EXPECT_NE(plan("SELECT 1 FROM users WHERE username_skeleton = 'x' AND username_key <> 'y' AND id <> 'z'")
                  .find("users_by_username_skeleton"),
              std::string::npos);
    EXPECT_NE(
        plan("SELECT 1 FROM members WHERE server_id = 's' AND nickname_skeleton = 'x' AND user_id <> 'z'")
            .find("members_by_nickname_skeleton"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, LookAlikeNamesTest, testing::ValuesIn(testEngines()));
