/*
 * Checks how live connections are ended, by single session or by user. The fixture registers four
 * connections with live_, passing the address of each one, a pointer to its flag and its socket; a
 * test then calls end() and reads back through ended() what happened to them. An end has two
 * effects that belong together, the mark on the flag and the close on the socket, and the number
 * it returns counts closed connections.
 */
#include <gtest/gtest.h>

#include <map>

#include "RecordingConnection.hpp"
#include "domain/AuthService.hpp"
#include "gateway/LiveSessions.hpp"

using namespace kestrun;

namespace {

const http::SocketClose kEnded{4001, "Deine Sitzung wurde beendet. Bitte melde dich erneut an."};

// Connections by name: anna on her laptop twice and on her phone, bert on his laptop.
class LiveSessionsFixture : public testing::Test {
  protected:
    LiveSessionsFixture() {
        open("anna-laptop-1", "anna", "laptop");
        open("anna-laptop-2", "anna", "laptop");
        open("anna-phone", "anna", "phone");
        open("bert-laptop", "bert", "laptop");
    }

    // The atomic makes this neither copyable nor movable, so the map has to build it in place. Its
    // address stays valid while further names are added, which the pointers handed to live_ rely
    // on.
    struct Connection {
        std::shared_ptr<RecordingConnection> socket = std::make_shared<RecordingConnection>();
        std::atomic<bool> ended = false;
    };

    void open(const std::string& name, const std::string& userId, const std::string& device) {
        Connection& connection = connections_[name];
        ASSERT_TRUE(live_.add(&connection,
                              {userId, userId + "-" + device, &connection.ended, connection.socket},
                              live_.generation()));
    }

    // The names of the connections that were marked ended and closed with the code, in name order; a
    // connection marked without being closed, or the other way round, shows with a "?".
    std::string ended() {
        std::string names;
        for (const auto& [name, connection] : connections_) {
            bool marked = connection.ended.load();
            auto closes = connection.socket->closes();
            bool closed =
                closes.size() == 1 && closes[0].code == kEnded.code && closes[0].reason == kEnded.reason;
            // Untouched connections are left out. Exactly one close is required, so a marked
            // connection that was closed twice shows as "anna-phone?" too.
            if (!marked && closes.empty()) continue;
            names += (names.empty() ? "" : " ") + name + (marked && closed ? "" : "?");
        }
        return names;
    }

    gateway::LiveSessions live_;
    std::map<std::string, Connection> connections_;
};

}  // namespace

TEST_F(LiveSessionsFixture, EndsTheConnectionsOfOneSessionOnly) {
    EXPECT_EQ(live_.end({"anna", "anna-laptop"}, kEnded), 2U);
    EXPECT_EQ(ended(), "anna-laptop-1 anna-laptop-2");
}

TEST_F(LiveSessionsFixture, EndsTheConnectionsOfAllTheUsersSessions) {
    EXPECT_EQ(live_.end({"anna", ""}, kEnded), 3U);
    EXPECT_EQ(ended(), "anna-laptop-1 anna-laptop-2 anna-phone");
}

TEST_F(LiveSessionsFixture, EndsNothingForAnotherUsersHashOrAnUnknownUser) {
    // The hash exists, but under anna: user and hash must match together.
    EXPECT_EQ(live_.end({"bert", "anna-laptop"}, kEnded), 0U);
    EXPECT_EQ(live_.end({"carl", ""}, kEnded), 0U);
    EXPECT_EQ(ended(), "");
}

TEST_F(LiveSessionsFixture, ARemovedSessionIsNotClosedAgain) {
    live_.remove(&connections_["anna-phone"], "anna");
    live_.remove(&connections_["anna-phone"], "anna");  // closed and then destroyed: no harm
    EXPECT_EQ(live_.end({"anna", ""}, kEnded), 2U);
    EXPECT_EQ(ended(), "anna-laptop-1 anna-laptop-2");
}

TEST_F(LiveSessionsFixture, TellsASessionThatSlipsInThatAnEndCameWhileItsTokenWasVerified) {
    // Taken before the end, as a caller does before verifying a token. Ending bert's session is
    // enough to make this value stale for anna.
    auto before = live_.generation();
    live_.end({"bert", "bert-laptop"}, kEnded);
    Connection late;
    EXPECT_FALSE(live_.add(&late, {"anna", "anna-tablet", &late.ended, late.socket}, before));
    // Registered all the same: an end after this finds it.
    EXPECT_EQ(live_.end({"anna", "anna-tablet"}, kEnded), 1U);
    EXPECT_TRUE(late.ended.load());
    // late is a local that live_ knows by address, so it is taken out before it goes out of scope.
    live_.remove(&late, "anna");
}

TEST_F(LiveSessionsFixture, MarksASessionWhoseConnectionIsGoneWithoutClosingAnything) {
    // Drops the fixture's own reference. From here on ended() must not be called, as it reads the
    // socket of each connection; the flag is checked directly instead.
    connections_["anna-phone"].socket.reset();
    EXPECT_EQ(live_.end({"anna", "anna-phone"}, kEnded), 0U);
    EXPECT_TRUE(connections_["anna-phone"].ended.load());
}
