/*
 * Every scenario runs once per engine that testEngines() yields, against a database that the
 * fixture migrates and fills with two users and one server. gtest builds a new fixture for each
 * test, so every test starts from that same server and may change or delete it. A test writes
 * through one repository and reads back through another; they share no object but the database.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MembershipRepository.hpp"
#include "store/Migrations.hpp"
#include "store/RoleRepository.hpp"
#include "store/ServerRepository.hpp"

using namespace kestrun;

// A server's records live in four repositories; these tests follow one server across them, where a write
// through one must be what the others read: the first channels stored with the server, the owner's
// standing, a ban that an ownership transfer ends, and a deletion that takes everything with it.
class CommunityStoreTest : public testing::TestWithParam<std::string> {
  protected:
    // The body runs once every member is initialised, so servers_ is usable here although it is
    // declared further down. Migration comes first because the inserts need its tables, and the
    // users go in before the server that names anna as owner.
    CommunityStoreTest() : test_(GetParam()) {
        store::migrate(test_.database());
        test_.database().write([](soci::session& sql) { insertUsers(sql, {"anna", "bernd"}); });
        model::Server server;
        server.id = "s";
        server.name = "Club";
        server.invite_code = "code";
        server.owner_id = "anna";
        server.updated_at = kNow;
        model::Role everyone{"everyone-role", "s", "everyone", "#99aab5", 1};
        model::Channel text{"text", "s", "allgemein", model::ChannelType::Text};
        model::Channel voice{"voice", "s", "Sprachkanal", model::ChannelType::Voice};
        // text keeps its default position, so voice sorts after it and the next free place is 2.
        voice.position = 1;
        servers_.createServer(server, everyone, {text, voice}, kNow);
    }

    // One fixed time for every write keeps the tests independent of the clock.
    static constexpr const char* kNow = "2026-01-01T00:00:00.000Z";

    static std::vector<std::string> ids(const std::vector<model::Channel>& channels) {
        std::vector<std::string> result;
        for (const auto& channel : channels) result.push_back(channel.id);
        return result;
    }

    // Must stay ahead of the repositories: members are initialised in the order of declaration,
    // and each repository is built from this database, which is also destroyed last.
    TestDatabase test_;
    store::ServerRepository servers_{test_.database()};
    store::MembershipRepository memberships_{test_.database()};
    store::ChannelRepository channels_{test_.database()};
    store::RoleRepository roles_{test_.database()};
};

TEST_P(CommunityStoreTest, ANewServerHoldsItsFirstChannelsItsEveryoneRoleAndItsOwner) {
    auto channels = channels_.channels("s");
    EXPECT_EQ(ids(channels), (std::vector<std::string>{"text", "voice"}));
    EXPECT_EQ(channels.at(1).type, model::ChannelType::Voice);
    EXPECT_EQ(channels.at(1).position, 1);

    auto roles = roles_.roles("s");
    ASSERT_EQ(roles.size(), 1U);
    EXPECT_TRUE(roles[0].isEveryone());

    auto standings = memberships_.standings("s");
    ASSERT_EQ(standings.size(), 1U);
    EXPECT_EQ(standings[0].first, "anna");
    EXPECT_TRUE(standings[0].second.owner);
    ASSERT_EQ(standings[0].second.roles.size(), 1U);
    EXPECT_EQ(standings[0].second.roles[0].id, "everyone-role");
    // No test code adds anna, so creating the server must itself have made its owner a member.
    EXPECT_EQ(servers_.server("s")->member_count, 1);
}

TEST_P(CommunityStoreTest, AChannelAddedLaterTakesThePlaceAfterTheFirstChannels) {
    // The position is left out of the argument; with 0 and 1 taken, the store picks 2 and returns
    // it. Reading the channel back shows that the row holds the same number.
    model::Channel added = channels_.createChannel({"later", "s", "neu", model::ChannelType::Text});
    EXPECT_EQ(added.position, 2);
    auto stored = channels_.channel("later");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "neu");
    EXPECT_EQ(stored->position, 2);
    EXPECT_EQ(ids(channels_.channels("s")), (std::vector<std::string>{"text", "voice", "later"}));
}

TEST_P(CommunityStoreTest, TransferringOwnershipToABannedUserEndsTheBanAndMakesThemAMember) {
    EXPECT_TRUE(memberships_.addMember("s", "bernd", kNow));
    EXPECT_TRUE(memberships_.ban("s", "bernd", "ban", "Spam", kNow));
    EXPECT_TRUE(memberships_.isBanned("s", "bernd"));
    // Adding bernd made two members; the ban ends his membership, which leaves anna alone.
    EXPECT_EQ(servers_.server("s")->member_count, 1);

    servers_.transferOwnership("s", "bernd", kNow);

    EXPECT_FALSE(memberships_.isBanned("s", "bernd"));
    EXPECT_TRUE(memberships_.bans("s").empty());
    auto server = servers_.server("s");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->owner_id, "bernd");
    // The former owner stays as an ordinary member beside bernd, hence two and not one.
    EXPECT_EQ(server->member_count, 2);
    for (const auto& [userId, standing] : memberships_.standings("s"))
        EXPECT_EQ(standing.owner, userId == "bernd") << userId;
    EXPECT_EQ(memberships_.serverIdsOf("bernd"), (std::vector<std::string>{"s"}));
}

TEST_P(CommunityStoreTest, DeletingTheServerTakesItsChannelsRolesMembersAndBans) {
    EXPECT_TRUE(memberships_.addMember("s", "bernd", kNow));
    // The fixture creates no category, so without this one the check for empty categories would
    // prove nothing.
    channels_.createCategory({"cat", "s", "Texte", 0});
    EXPECT_TRUE(memberships_.ban("s", "bernd", "ban", "Spam", kNow));

    servers_.deleteServer("s");

    EXPECT_FALSE(servers_.server("s"));
    EXPECT_TRUE(channels_.channels("s").empty());
    EXPECT_TRUE(channels_.categories("s").empty());
    EXPECT_TRUE(roles_.roles("s").empty());
    EXPECT_TRUE(memberships_.members("s").empty());
    EXPECT_TRUE(memberships_.bans("s").empty());
    EXPECT_TRUE(memberships_.serverIdsOf("anna").empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, CommunityStoreTest, testing::ValuesIn(testEngines()));
