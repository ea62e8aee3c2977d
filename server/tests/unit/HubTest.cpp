/*
 * Checks which connections the gateway hub sends a frame to and which users it lets see each
 * other. Recording connections are added under a key with a user, their servers and a presence
 * text, and optionally friends and conversation partners. The tests then follow channels, change
 * memberships or relations, send a uniquely marked frame, and compare the names of the connections
 * that recorded it. HubFixture covers users linked by servers; the last two tests build their own
 * hub to add friends and partners.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "RecordingConnection.hpp"
#include "gateway/Hub.hpp"

using namespace kestrun;

namespace {

// Four connections: anna twice (one following #allgemein of s1, one following nothing), bert following
// #allgemein, carl in s2 only following #draussen there.
class HubFixture {
  public:
    HubFixture() {
        open("anna-follows", "anna", {"s1", "s2"});
        open("anna-idle", "anna", {"s1", "s2"});
        open("bert", "bert", {"s1"});
        open("carl", "carl", {"s2"});
        hub.follow(key("anna-follows"), "allgemein", "s1");
        hub.follow(key("bert"), "allgemein", "s1");
        hub.follow(key("carl"), "draussen", "s2");
    }

    // The connections that received the frame, by name, in name order.
    std::string receivers(const std::function<void(gateway::Hub&, const gateway::Frame&)>& send) {
        // Connections keep the frames of earlier calls, so each call needs a marker of its own to
        // count only its own frame.
        static int serial = 0;
        std::string marker = "frame-" + std::to_string(++serial);
        send(hub, std::make_shared<const std::string>(marker));
        std::string names;
        // The map iterates in name order, so the expected strings do not depend on the order in
        // which the hub sends.
        for (const auto& [name, connection] : connections_) {
            if (connection->count(marker) == 0) continue;
            names += (names.empty() ? "" : " ") + name;
        }
        return names;
    }

    // The key is the address of a map element, which stays put as the map grows. An unknown name
    // makes at() throw.
    gateway::Hub::Key key(const std::string& name) { return &keys_.at(name); }
    gateway::Hub hub;

  private:
    void open(const std::string& name, const std::string& userId, const std::vector<std::string>& servers) {
        connections_[name] = std::make_shared<RecordingConnection>();
        // The entry must exist before key() looks it up in the next step.
        keys_[name] = 0;
        hub.add(key(name), connections_[name], userId, servers, "{\"id\":\"" + userId + "\"}");
    }

    std::map<std::string, std::shared_ptr<RecordingConnection>> connections_;
    std::map<std::string, int> keys_;
};

}  // namespace

TEST(Hub, RoutesEachKindOfEventToItsRecipients) {
    HubFixture fixture;
    using Send = std::function<void(gateway::Hub&, const gateway::Frame&)>;
    // Sending changes neither memberships nor follows, so one fixture serves all rows.
    struct Case {
        std::string what;
        Send send;
        std::string receivers;
    } cases[] = {
        {"channel followers", [](auto& hub, auto& f) { hub.toFollowers("allgemein", f); },
         "anna-follows bert"},
        {"followers but the sender", [](auto& hub, auto& f) { hub.toFollowers("allgemein", f, "bert"); },
         "anna-follows"},
        {"followers and the sessions of users",
         [](auto& hub, auto& f) {
             // Bert is reached as a follower only, carl and anna's idle connection only as
             // sessions of the named users.
             hub.toFollowersAnd("allgemein", {"anna", "carl"}, f);
         },
         "anna-follows anna-idle bert carl"},
        {"a channel nobody follows", [](auto& hub, auto& f) { hub.toFollowers("leer", f); }, ""},
        {"a server", [](auto& hub, auto& f) { hub.toServer("s1", f); }, "anna-follows anna-idle bert"},
        {"a server but one member", [](auto& hub, auto& f) { hub.toServer("s2", f, "anna"); }, "carl"},
        {"a server's members who may see",
         [](auto& hub, auto& f) {
             // The predicate is asked about users, not connections.
             hub.toServerWhere("s1", f, [](const std::string& userId) { return userId == "bert"; });
         },
         "bert"},
        {"users",
         [](auto& hub, auto& f) {
             hub.toUsers({"anna", "nobody"}, f);
         },
         "anna-follows anna-idle"},
        {"users elsewhere",
         [](auto& hub, auto& f) {
             // Leaves out connections that follow the channel: bert has no other, while anna is
             // still reached on her idle one.
             hub.toUsersElsewhere({"anna", "bert"}, "allgemein", f);
         },
         "anna-idle"},
        {"several servers, each once",
         [](auto& hub, auto& f) {
             hub.toServers({"s1", "s2"}, f);
         },
         "anna-follows anna-idle bert carl"},
        {"presence watchers", [](auto& hub, auto& f) { hub.toPresenceWatchers("carl", f); },
         "anna-follows anna-idle"},
        {"servers and others, each once, without one user",
         [](auto& hub, auto& f) {
             // s2 brings anna and carl, the list adds bert and names carl again, and anna is then
             // taken out. Nobody has no connection and adds nothing.
             hub.toServersAnd({"s2"}, {"bert", "carl", "nobody"}, "anna", f);
         },
         "bert carl"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixture.receivers(c.send), c.receivers) << c.what;
}

TEST(Hub, LeavingAServerEndsFollowingItsChannelsAndItsEvents) {
    HubFixture fixture;
    fixture.hub.userLeftServer("bert", "s1");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toFollowers("allgemein", f); }), "anna-follows");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toServer("s1", f); }), "anna-follows anna-idle");
    // Anna has two connections but is listed once, since members are users.
    EXPECT_EQ(fixture.hub.onlineMembers("s1"), (std::vector<std::string>{"anna"}));
    fixture.hub.userJoinedServer("bert", "s1");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toServer("s1", f); }),
              "anna-follows anna-idle bert");
    // Joining again restores the server's events but not the following; the connection would have
    // to follow the channel anew.
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toFollowers("allgemein", f); }), "anna-follows");
}

TEST(Hub, LosingSightOfAChannelEndsFollowingOnlyThatChannel) {
    HubFixture fixture;
    // Carl never followed this channel, so naming him must leave his following of #draussen alone.
    fixture.hub.usersLostChannel({"anna", "carl"}, "allgemein");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toFollowers("allgemein", f); }), "bert");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toFollowers("draussen", f); }), "carl");
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toServer("s1", f); }),
              "anna-follows anna-idle bert");
}

TEST(Hub, TheLastConnectionOfAUserTakesThemOffline) {
    HubFixture fixture;
    EXPECT_EQ(fixture.hub.remove(fixture.key("anna-idle")), std::nullopt);  // anna is still online
    auto watchers = fixture.hub.remove(fixture.key("anna-follows"));
    ASSERT_TRUE(watchers);
    // The result lists those who could see anna, bert through s1 and carl through s2. While
    // another of her connections remained, it was nullopt.
    EXPECT_EQ(*watchers, (std::vector<std::string>{"bert", "carl"}));
    EXPECT_EQ(fixture.hub.onlineMembers("s2"), (std::vector<std::string>{"carl"}));
    EXPECT_EQ(fixture.receivers([](auto& hub, auto& f) { hub.toFollowers("allgemein", f); }), "bert");
    EXPECT_EQ(fixture.hub.sessionCount(), 2u);
}

TEST(Hub, AUserWhoHidesTheirPresenceIsListedOnlyToThemself) {
    HubFixture fixture;
    // Joins the presence texts into one string, so a single comparison checks who is listed, in
    // which order and with what text.
    auto listedFor = [&](const std::string& userId) {
        std::string ids;
        for (const auto& presence : fixture.hub.onlineAround(userId)) ids += presence;
        return ids;
    };
    EXPECT_TRUE(fixture.hub.setHidden("carl", true));
    // False, because no connection belongs to this user.
    EXPECT_FALSE(fixture.hub.setHidden("nobody", true));
    EXPECT_EQ(listedFor("anna"), R"({"id":"anna"}{"id":"bert"})");
    // Hiding works one way: carl still sees anna and himself. Bert is absent because the two share
    // no server.
    EXPECT_EQ(listedFor("carl"), R"({"id":"anna"}{"id":"carl"})");
    // A presence set while hidden is kept, and others get it once the hiding ends.
    fixture.hub.setPresence("carl", R"({"id":"carl","status":"dnd"})");
    fixture.hub.setHidden("carl", false);
    EXPECT_EQ(listedFor("anna"), R"({"id":"anna"}{"id":"bert"}{"id":"carl","status":"dnd"})");

    // Whether others saw the user is told when the last connection goes.
    fixture.hub.setHidden("bert", true);
    // Starts as false, so the true below can only come from remove().
    bool hidden = false;
    ASSERT_TRUE(fixture.hub.remove(fixture.key("bert"), &hidden));
    EXPECT_TRUE(hidden);
}

TEST(Hub, FriendsSeeEachOthersPresenceWithoutASharedServer) {
    gateway::Hub hub;
    std::map<std::string, std::shared_ptr<RecordingConnection>> connections;
    // Filled before the first open(), because the hub is given addresses of these entries.
    std::map<std::string, int> keys{{"bert", 0}, {"dora", 0}, {"emil", 0}};
    auto open = [&](const std::string& userId, const std::vector<std::string>& servers,
                    const std::vector<std::string>& friends) {
        connections[userId] = std::make_shared<RecordingConnection>();
        hub.add(&keys.at(userId), connections[userId], userId, servers, "{\"id\":\"" + userId + "\"}", false,
                friends);
    };
    // Bert names dora as a friend before she is connected; the friendship must count once she is.
    open("bert", {"s1"}, {"dora"});
    open("dora", {}, {"bert"});
    open("emil", {"s1"}, {});
    auto listedFor = [&](const std::string& userId) {
        std::string ids;
        for (const auto& presence : hub.onlineAround(userId)) ids += presence;
        return ids;
    };
    auto reached = [&](const std::string& userId, const std::string& marker) {
        hub.toPresenceWatchers(userId, std::make_shared<const std::string>(marker));
        std::string names;
        for (const auto& [name, connection] : connections) {
            if (connection->count(marker) > 0) names += (names.empty() ? "" : " ") + name;
        }
        return names;
    };

    EXPECT_EQ(listedFor("dora"), R"({"id":"bert"}{"id":"dora"})");
    // Bert sees dora as a friend and emil through s1. Dora's list above lacks emil, so sight does
    // not pass on through bert.
    EXPECT_EQ(listedFor("bert"), R"({"id":"bert"}{"id":"dora"}{"id":"emil"})");
    // Dora herself gets no frame: a user is listed among those around them but is not their own
    // watcher.
    EXPECT_EQ(reached("dora", "dora-online"), "bert");
    EXPECT_EQ(reached("bert", "bert-online"), "dora emil");
    EXPECT_EQ(hub.visiblePresence("dora"), R"({"id":"dora"})");

    // Without a shared server, an ended friendship ends the sight; with one, it stays.
    EXPECT_FALSE(hub.setFriends("bert", "dora", false));
    EXPECT_EQ(reached("dora", "dora-alone"), "");
    EXPECT_TRUE(hub.setFriends("bert", "emil", true));
    // The result does not follow the new friendship: for bert and dora it is false both when it
    // ends and when it begins, and for bert and emil, who share s1, it is true. It fits the
    // question whether something other than friendship lets the two see each other.
    EXPECT_TRUE(hub.setFriends("dora", "bert", true) == false);
    auto watchers = hub.remove(&keys.at("dora"));
    ASSERT_TRUE(watchers);
    // Bert is a watcher again only because the friendship was renewed just before.
    EXPECT_EQ(*watchers, (std::vector<std::string>{"bert"}));
    EXPECT_EQ(hub.visiblePresence("dora"), std::nullopt);
}

TEST(Hub, ConversationPartnersSeeEachOtherUntilTheConversationIsBlocked) {
    gateway::Hub hub;
    std::map<std::string, std::shared_ptr<RecordingConnection>> connections;
    std::map<std::string, int> keys{{"fynn", 0}, {"gina", 0}, {"hugo", 0}};
    // Friends stay empty here, so any sight without a shared server comes from the partners.
    auto open = [&](const std::string& userId, const std::vector<std::string>& servers,
                    const std::vector<std::string>& partners) {
        connections[userId] = std::make_shared<RecordingConnection>();
        hub.add(&keys.at(userId), connections[userId], userId, servers, "{\"id\":\"" + userId + "\"}", false,
                {}, partners);
    };
    open("fynn", {}, {"gina"});
    open("gina", {"s1"}, {"fynn"});
    open("hugo", {"s1"}, {});
    auto listedFor = [&](const std::string& userId) {
        std::string ids;
        for (const auto& presence : hub.onlineAround(userId)) ids += presence;
        return ids;
    };

    // Sight holds in both directions but not through a third user: fynn and hugo both see gina,
    // yet not each other. A user paired with themself, or with someone unknown, gives false.
    struct Pair {
        const char* one;
        const char* other;
        bool see;
    } pairs[] = {{"fynn", "gina", true},  {"gina", "fynn", true},  {"gina", "hugo", true},
                 {"fynn", "hugo", false}, {"fynn", "fynn", false}, {"fynn", "nobody", false}};
    for (const auto& pair : pairs)
        EXPECT_EQ(hub.see(pair.one, pair.other), pair.see) << pair.one << " and " << pair.other;
    EXPECT_EQ(listedFor("fynn"), R"({"id":"fynn"}{"id":"gina"})");

    // A friendship ending leaves the conversation's sight; a block ends it.
    hub.setFriends("fynn", "gina", true);
    // True, because the conversation still joins them after the friendship has ended.
    EXPECT_TRUE(hub.setFriends("fynn", "gina", false));
    // The names are given in the other order than above; the relation is one for both, and fynn
    // loses sight of gina too.
    hub.setPartners("gina", "fynn", false);
    EXPECT_FALSE(hub.see("fynn", "gina"));
    EXPECT_EQ(listedFor("fynn"), R"({"id":"fynn"})");
    // Gina keeps hugo, with whom she shares s1; the block touched only the pair it named.
    EXPECT_EQ(hub.presenceWatchers("gina"), (std::vector<std::string>{"hugo"}));

    // A first message between two who share nothing: they see each other from then on.
    hub.setPartners("hugo", "fynn", true);
    EXPECT_TRUE(hub.see("fynn", "hugo"));
    auto watchers = hub.remove(&keys.at("fynn"));
    ASSERT_TRUE(watchers);
    // Gina is not told that fynn went, since their conversation was blocked; hugo is, through the
    // new one.
    EXPECT_EQ(*watchers, (std::vector<std::string>{"hugo"}));
}
