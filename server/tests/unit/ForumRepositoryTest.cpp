/*
 * Runs the forum repository against a real database, once for each engine that testEngines()
 * returns. The constructor migrates the database and seeds two users, a server, a forum channel
 * and one post. The tests then change that post through toggles and replies and read it back with
 * findPost, whose second argument is the user looking at it.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/ForumRepository.hpp"
#include "store/Migrations.hpp"

using namespace kestrun;

// The toggles and the reply count run as single statements under the post's lock, so they are checked
// against each engine.
class ForumRepositoryTest : public testing::TestWithParam<std::string> {
  protected:
    // The tables must exist before the rows, and each row comes after those it names: users,
    // server, channel, then the post.
    ForumRepositoryTest() : test_(GetParam()) {
        store::migrate(test_.database());
        test_.database().write([](soci::session& sql) {
            insertUsers(sql, {"anna", "bernd"});
            sql << "INSERT INTO servers (id, name, invite_code, owner_id, created_at, updated_at) VALUES "
                   "('s', 'Server', 'code', 'anna', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')";
            sql << "INSERT INTO channels (id, server_id, name, type) VALUES ('forum', 's', 'fragen', "
                   "'forum')";
        });
        model::ForumPost post;
        post.id = "post";
        post.channel_id = "forum";
        post.user_id = "anna";
        post.creator_name = "anna";
        post.title = "Frage";
        post.created_at = "2026-01-01T00:00:00.000Z";
        forums_.insertPost(post);
    }

    model::ThreadMessage reply(const std::string& id, const std::string& at) {
        return {id, "post", "bernd", "bernd", std::nullopt, "Antwort", at, {}};
    }

    // Declared before forums_, whose initialiser uses it; members are built in this order and
    // destroyed in reverse.
    TestDatabase test_;
    store::ForumRepository forums_{test_.database()};
};

TEST_P(ForumRepositoryTest, PinAndArchiveFlipEachTime) {
    // The result is the new state, not a sign of success. An unknown post gives nullopt instead,
    // as the last check shows.
    EXPECT_EQ(forums_.togglePinned("post"), true);
    EXPECT_EQ(forums_.toggleArchived("post"), true);
    EXPECT_EQ(forums_.togglePinned("post"), false);
    auto post = forums_.findPost("post", "anna");
    ASSERT_TRUE(post);
    EXPECT_FALSE(post->pinned);
    EXPECT_TRUE(post->archived);
    EXPECT_EQ(forums_.toggleArchived("post"), false);
    EXPECT_EQ(forums_.togglePinned("gone"), std::nullopt);
}

TEST_P(ForumRepositoryTest, UpvotesToggleForEachUser) {
    EXPECT_TRUE(forums_.toggleUpvote("post", "anna"));
    EXPECT_TRUE(forums_.toggleUpvote("post", "bernd"));
    EXPECT_FALSE(forums_.toggleUpvote("post", "anna"));
    auto seenByAnna = forums_.findPost("post", "anna");
    auto seenByBernd = forums_.findPost("post", "bernd");
    // Two votes less the one anna took back leave bernd's.
    EXPECT_EQ(seenByAnna->upvotes, 1);
    EXPECT_FALSE(seenByAnna->upvoted_by_me);
    EXPECT_TRUE(seenByBernd->upvoted_by_me);
}

TEST_P(ForumRepositoryTest, RepliesCountUntilThePostIsArchived) {
    EXPECT_TRUE(forums_.insertReply(reply("r1", "2026-01-02T00:00:00.000Z")));
    EXPECT_TRUE(forums_.insertReply(reply("r2", "2026-01-03T00:00:00.000Z")));
    forums_.toggleArchived("post");
    // Were r3 counted, the post would show 3 replies and a last activity of 4 January.
    EXPECT_FALSE(forums_.insertReply(reply("r3", "2026-01-04T00:00:00.000Z")));
    auto post = forums_.findPost("post", "anna");
    EXPECT_EQ(post->reply_count, 2);
    EXPECT_EQ(post->last_activity, "2026-01-03T00:00:00.000Z");
    std::vector<std::string> ids;
    for (const auto& each : forums_.replies("post")) ids.push_back(each.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "r2"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ForumRepositoryTest, testing::ValuesIn(testEngines()));
