#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/MessageRepository.hpp"
#include "store/Migrations.hpp"

using namespace kestrun;

// What a client that comes back asks for: the messages after the newest it holds, of that channel or
// conversation only, and nothing at all when the store no longer holds the message it names there.
namespace {

class MissedMessagesStore : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        store::migrate(test.database());
        test.database().write([](soci::session& sql) {
            for (const std::string user : {"u1", "u2", "u3"}) {
                // soci::use binds by reference and the one-line statement runs as the line ends, after its
                // temporaries are gone: the values it reads must outlive the line.
                const std::string email = user + "@example.org";
                sql << "INSERT INTO users (id, username, username_key, email, password_hash, created_at) "
                       "VALUES (:id, :name, :key, :email, 'h', 'now')",
                    soci::use(user), soci::use(user), soci::use(user), soci::use(email);
            }
            sql << "INSERT INTO servers (id, name, invite_code, owner_id, created_at, updated_at) "
                   "VALUES ('s1', 'Club', 'inv', 'u1', 'now', 'now')";
            sql << "INSERT INTO channels (id, server_id, name, type) VALUES ('c1', 's1', 'eins', 'text')";
            sql << "INSERT INTO channels (id, server_id, name, type) VALUES ('c2', 's1', 'zwei', 'text')";
        });
    }

    void post(const std::string& id, const std::string& channelId) {
        model::Message m;
        m.id = id;
        m.channel_id = channelId;
        m.user_id = "u1";
        m.username = "u1";
        m.content = "Text " + id;
        m.created_at = "now";
        messages.insert(m);
    }

    void write(const std::string& id, const std::string& from, const std::string& to) {
        model::DirectMessage m;
        m.id = id;
        m.sender_id = from;
        m.receiver_id = to;
        m.username = from;
        m.content = "Text " + id;
        m.created_at = "now";
        messages.insertDirect(m);
    }

    template <class Record>
    static std::optional<std::vector<std::string>> ids(const std::optional<std::vector<Record>>& records) {
        if (!records) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& record : *records) out.push_back(record.id);
        return out;
    }

    TestDatabase test{GetParam()};
    store::MessageRepository messages{test.database()};
};

using Ids = std::vector<std::string>;

TEST_P(MissedMessagesStore, ChannelMessagesAfterTheNamedOneInOrderAndWithinTheLimit) {
    // Interleaved with another channel's, whose messages never count.
    for (const char* id : {"a1", "a2", "a3", "a4", "a5"}) {
        post(id, "c1");
        post(std::string("b") + (id + 1), "c2");
    }
    EXPECT_EQ(ids(messages.after("c1", "a2", 10)), (Ids{"a3", "a4", "a5"}));
    EXPECT_EQ(ids(messages.after("c1", "a1", 2)), (Ids{"a2", "a3"}));
    EXPECT_EQ(ids(messages.after("c1", "a5", 10)), Ids{});
    ASSERT_TRUE(messages.after("c1", "a5", 10).has_value());
    EXPECT_EQ(messages.after("c1", "b2", 10), std::nullopt);      // of another channel
    EXPECT_EQ(messages.after("c1", "nichts", 10), std::nullopt);  // never there
    messages.remove("a3");
    EXPECT_EQ(ids(messages.after("c1", "a2", 10)), (Ids{"a4", "a5"}));
    EXPECT_EQ(messages.after("c1", "a3", 10), std::nullopt);  // removed since
    // The messages come with their details, as a history's do.
    EXPECT_EQ(messages.after("c1", "a4", 10)->at(0).content, "Text a5");
}

TEST_P(MissedMessagesStore, ConversationMessagesAfterTheNamedOneInBothDirections) {
    write("d1", "u1", "u2");
    write("x1", "u1", "u3");
    write("d2", "u2", "u1");
    write("x2", "u3", "u2");
    write("d3", "u1", "u2");
    for (const auto& [me, partner] : {std::pair{"u1", "u2"}, std::pair{"u2", "u1"}}) {
        EXPECT_EQ(ids(messages.afterDirect(me, partner, "d1", 10)), (Ids{"d2", "d3"}));
        EXPECT_EQ(ids(messages.afterDirect(me, partner, "d1", 1)), (Ids{"d2"}));
        EXPECT_EQ(ids(messages.afterDirect(me, partner, "d3", 10)), Ids{});
        EXPECT_EQ(messages.afterDirect(me, partner, "x1", 10), std::nullopt);  // of another conversation
    }
    EXPECT_EQ(messages.afterDirect("u1", "u3", "d1", 10), std::nullopt);
    EXPECT_EQ(ids(messages.afterDirect("u3", "u1", "x1", 10)), Ids{});
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Engines, MissedMessagesStore, testing::ValuesIn(testEngines()));
