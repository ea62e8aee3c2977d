/*
 * Checks that several hubs joined by a bus behave towards clients like a single hub. A fake bus
 * passes each published message to the listed nodes within the call, so tests can look at the
 * other node right after a change. The fixture spreads four connections over two nodes; tests then
 * send events, move users and voice seats, and compare who received what. Some take a node off the
 * list to make it miss messages, then bring it back in line from the state that the other node's
 * bus has kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "RecordingConnection.hpp"
#include "gateway/ClusterHub.hpp"
#include "gateway/SignOff.hpp"
#include "gateway/VoicePresence.hpp"

using namespace kestrun;

namespace {

// Hands every message straight to each node, the publisher included, as a pub/sub channel does; keeps what
// the node keeps.
class LinkedBus : public gateway::ClusterBus {
  public:
    // Holds the caller's list by reference: a node added or erased later counts from the next
    // message on. A node taken off the list hears nothing more, yet what it publishes still
    // reaches the others.
    explicit LinkedBus(std::vector<gateway::ClusterHub*>& nodes) : nodes_(nodes) {}
    // Runs over the live list, so the list must not change while a message is being delivered.
    void publish(std::string message) override {
        for (auto* node : nodes_) node->receive(message);
    }
    // An empty message deletes the key, which is how an ended session disappears from what is
    // kept.
    void keep(const std::string& key, std::string message) override {
        if (message.empty()) {
            kept.erase(key);
        } else {
            kept[key] = std::move(message);
        }
    }
    std::map<std::string, std::string> kept;

  private:
    std::vector<gateway::ClusterHub*>& nodes_;
};

// One server process: the hub needs the bus and the voice needs the hub, so the members are
// declared in that order. The shared list holds a pointer to the hub inside, so a Node has to stay
// where it was built.
struct Node {
    Node(const std::string& id, std::vector<gateway::ClusterHub*>& nodes)
        : bus(nodes), hub(id, bus), voice(hub) {
        // Linked before the node joins the list, so that no seat arrives while the hub has nowhere
        // to put it.
        hub.mirrorSeats(voice);
        nodes.push_back(&hub);
    }
    LinkedBus bus;
    gateway::ClusterHub hub;
    gateway::VoicePresence voice;
};

// The sessions of the single hub's routing table, spread over two nodes: anna has one connection on each
// (the one on n1 follows #allgemein of s1), bert on n2 follows #allgemein, carl on n1 follows #draussen of
// s2.
class ClusterFixture {
  public:
    ClusterFixture() {
        open("anna-follows", one, "anna", {"s1", "s2"});
        open("anna-idle", two, "anna", {"s1", "s2"});
        open("bert", two, "bert", {"s1"});
        open("carl", one, "carl", {"s2"});
        one.hub.follow(key("anna-follows"), "allgemein", "s1");
        two.hub.follow(key("bert"), "allgemein", "s1");
        one.hub.follow(key("carl"), "draussen", "s2");
    }

    // The connections that received the frame, by name; a connection that received it twice is named twice.
    std::string receivers(gateway::Hub& from,
                          const std::function<void(gateway::Hub&, const gateway::Frame&)>& send) {
        // The marker is new for each call, so frames of earlier calls are not counted again. The
        // text of frame-12 also contains frame-1, but by then the count for frame-1 has been
        // taken.
        static int serial = 0;
        std::string marker = "frame-" + std::to_string(++serial);
        send(from, std::make_shared<const std::string>(marker));
        std::string names;
        // The map runs in order of name, which fixes the order in the expected strings whichever
        // node delivered first.
        for (const auto& [name, connection] : connections_) {
            for (std::size_t i = 0; i < connection->count(marker); ++i)
                names += (names.empty() ? "" : " ") + name;
        }
        return names;
    }

    // A connection is known to the hub by the address of its int; a std::map does not move its
    // entries, so the key stays valid as others are added.
    gateway::Hub::Key key(const std::string& name) { return &keys_.at(name); }
    std::shared_ptr<RecordingConnection> connection(const std::string& name) { return connections_.at(name); }

    // Declared before the nodes, which enter themselves here as they are built. n1 is therefore
    // first, and tests that erase nodes.begin() cut off n1.
    std::vector<gateway::ClusterHub*> nodes;
    Node one{"n1", nodes};
    Node two{"n2", nodes};

  private:
    void open(const std::string& name, Node& node, const std::string& userId,
              const std::vector<std::string>& servers) {
        connections_[name] = std::make_shared<RecordingConnection>();
        // The entry has to exist before key() looks it up with at(), which throws for an unknown
        // name.
        keys_[name] = 0;
        node.hub.add(key(name), connections_[name], userId, servers, "{\"id\":\"" + userId + "\"}");
    }

    std::map<std::string, std::shared_ptr<RecordingConnection>> connections_;
    std::map<std::string, int> keys_;
};

}  // namespace

TEST(ClusterHub, RoutesEachKindOfEventToTheSameConnectionsAsOneHubOnceEach) {
    ClusterFixture fixture;
    using Send = std::function<void(gateway::Hub&, const gateway::Frame&)>;
    // Receivers are worked out from the fixture. For users elsewhere, anna-follows and bert
    // already follow #allgemein, which leaves anna-idle. In the last case s2 gives anna and carl,
    // the list adds bert and names carl again, and anna is left out: bert and carl, once each.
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
             hub.toFollowersAnd("allgemein", {"anna", "carl"}, f);
         },
         "anna-follows anna-idle bert carl"},
        {"a server", [](auto& hub, auto& f) { hub.toServer("s1", f); }, "anna-follows anna-idle bert"},
        {"a server but one member", [](auto& hub, auto& f) { hub.toServer("s2", f, "anna"); }, "carl"},
        {"a server's members who may see",
         [](auto& hub, auto& f) {
             hub.toServerWhere("s1", f, [](const std::string& userId) { return userId != "bert"; });
         },
         "anna-follows anna-idle"},
        {"users",
         [](auto& hub, auto& f) {
             hub.toUsers({"anna", "nobody"}, f);
         },
         "anna-follows anna-idle"},
        {"users elsewhere",
         [](auto& hub, auto& f) {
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
             hub.toServersAnd({"s2"}, {"bert", "carl", "nobody"}, "anna", f);
         },
         "bert carl"},
    };
    // Each case is sent from both nodes, since the result must not depend on where the event
    // arises.
    for (auto* from : {&fixture.one.hub, &fixture.two.hub}) {
        for (const auto& c : cases)
            EXPECT_EQ(fixture.receivers(*from, c.send), c.receivers) << c.what << " from " << from->nodeId();
    }
}

TEST(ClusterHub, KnowsWhoIsOnlineOnEveryNode) {
    ClusterFixture fixture;
    EXPECT_EQ(fixture.two.hub.onlineMembers("s2"), (std::vector<std::string>{"anna", "carl"}));
    EXPECT_EQ(fixture.two.hub.onlineAround("carl").size(), 2u);  // anna and carl himself
    // anna's connection on n2 was not her first; her last one, wherever it is, takes her offline.
    EXPECT_EQ(fixture.one.hub.remove(fixture.key("anna-follows")), std::nullopt);
    // Only the removal of a user's last session gives a value: the users who are to hear of it.
    // Bert shares s1 with anna and carl shares s2.
    auto watchers = fixture.two.hub.remove(fixture.key("anna-idle"));
    ASSERT_TRUE(watchers);
    EXPECT_EQ(*watchers, (std::vector<std::string>{"bert", "carl"}));
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"bert"}));
    EXPECT_EQ(fixture.one.hub.sessionCount(), 1u);  // carl's: sessions of other nodes are not counted
}

TEST(ClusterHub, CountsAUsersConnectionsOnEveryNode) {
    ClusterFixture fixture;
    for (auto* node : {&fixture.one, &fixture.two}) {
        EXPECT_EQ(node->hub.sessionsOf("anna"), 2u);  // one on each node
        EXPECT_EQ(node->hub.sessionsOf("bert"), 1u);
        EXPECT_EQ(node->hub.sessionsOf("nobody"), 0u);
    }
    // The session ends on n2, and the count is read on n1.
    fixture.two.hub.remove(fixture.key("anna-idle"));
    EXPECT_EQ(fixture.one.hub.sessionsOf("anna"), 1u);
}

TEST(ClusterHub, ChangesOfAUserReachTheNodeOfTheirConnection) {
    ClusterFixture fixture;
    fixture.one.hub.userLeftServer("bert", "s1");  // e.g. kicked through a request that node 1 answered
    // Leaving the server also ended bert's following of its channel, although his connection is on
    // n2 and the call was made on n1.
    EXPECT_EQ(fixture.receivers(fixture.two.hub, [](auto& hub, auto& f) { hub.toFollowers("allgemein", f); }),
              "anna-follows");
    fixture.one.hub.userJoinedServer("bert", "s2");
    EXPECT_EQ(fixture.receivers(fixture.one.hub, [](auto& hub, auto& f) { hub.toServer("s2", f); }),
              "anna-follows anna-idle bert carl");
    // Hidden on his own node, carl has no visible presence on the other one either.
    fixture.one.hub.setHidden("carl", true);
    EXPECT_EQ(fixture.two.hub.visiblePresence("carl"), std::nullopt);
}

TEST(ClusterHub, MirrorsVoiceSeatsAndAnnouncesThemOnce) {
    ClusterFixture fixture;
    model::Channel channel{"sprache", "s1", "Sprachkanal", model::ChannelType::Voice};
    fixture.one.voice.join("anna", channel, false);
    EXPECT_TRUE(fixture.two.voice.sitsIn("anna", "sprache"));
    // Both nodes learn of the seat, but bert's connection on n2 must hear of it once, not once per
    // node.
    EXPECT_EQ(fixture.connection("bert")->count("\"action\":\"join\""), 1u);
    // The seat was taken on n1 and is given up through n2, so either node can end it.
    fixture.two.voice.leave("anna");
    EXPECT_FALSE(fixture.one.voice.sitsIn("anna", "sprache"));
    EXPECT_EQ(fixture.connection("bert")->count("\"action\":\"leave\""), 1u);
}

TEST(ClusterHub, ANodeThatTakesOverALostNodeEndsItsSessionsForEveryone) {
    ClusterFixture fixture;
    model::Channel channel{"sprache", "s2", "Sprachkanal", model::ChannelType::Voice};
    // Carl sits down while n1 is still on the list; otherwise n2 would know of no seat to clear.
    fixture.one.voice.join("carl", channel, false);
    // n1 is gone: it no longer hears the bus. Carl had his only connection there; anna has one left on n2.
    fixture.nodes.erase(fixture.nodes.begin());
    fixture.two.hub.takeOverEndOf("n1");
    EXPECT_EQ(fixture.two.hub.onlineMembers("s2"), (std::vector<std::string>{"anna"}));
    EXPECT_FALSE(fixture.two.voice.sitsIn("carl", "sprache"));
    // Watched from anna's connection on n2, because she shares s2 with carl while bert does not.
    EXPECT_EQ(fixture.connection("anna-idle")->count("{\"type\":\"user_offline\",\"userId\":\"carl\"}"), 1u);
    EXPECT_EQ(fixture.connection("anna-idle")->count("\"action\":\"leave\""), 1u);
    EXPECT_EQ(fixture.connection("anna-idle")->count("\"userId\":\"anna\""), 0u);  // anna is still online
}

TEST(ClusterHub, ANodeThatStartsLaterLearnsWhoIsOnlineFromWhatTheOthersKeep) {
    ClusterFixture fixture;
    model::Channel channel{"sprache", "s1", "Sprachkanal", model::ChannelType::Voice};
    fixture.two.voice.join("bert", channel, false);
    // Writes what each node knows of its own sessions and seats into its bus, where the later node
    // finds it.
    fixture.one.hub.keepState();
    fixture.two.hub.keepState();
    fixture.one.hub.remove(fixture.key("carl"));  // a session that ended is no longer kept

    std::vector<gateway::ClusterHub*> alone;
    // With a list of its own, the new node hears nothing live from the other two; what it knows
    // comes from the replay below.
    Node late("n3", alone);
    for (auto* node : {&fixture.one, &fixture.two}) {
        // The messages arrive in order of their keys, not in the order they were made, so the
        // resulting view must not depend on that order.
        for (const auto& [key, message] : node->bus.kept) late.hub.receive(message);
    }
    EXPECT_EQ(late.hub.onlineMembers("s1"), (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(late.hub.onlineMembers("s2"), (std::vector<std::string>{"anna"}));
    EXPECT_TRUE(late.voice.sitsIn("bert", "sprache"));
}

TEST(ClusterHub, ReadsTheOtherNodesAnewAfterTheBusWasAway) {
    ClusterFixture fixture;
    fixture.two.hub.keepState();
    fixture.nodes.erase(fixture.nodes.begin());  // n1 hears nothing for a while: bert's session ends unheard
    // This also takes bert out of what n2 keeps, so the replay below no longer names him.
    fixture.two.hub.remove(fixture.key("bert"));
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"anna", "bert"}));
    // The old view has to go first: a replay only tells who is there and would leave bert's ended
    // session standing.
    fixture.one.hub.forgetOtherNodes();
    for (const auto& [key, message] : fixture.two.bus.kept) fixture.one.hub.receive(message);
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"anna"}));
    // Carl's session belongs to n1 itself and survives the forgetting.
    EXPECT_EQ(fixture.one.hub.onlineMembers("s2"), (std::vector<std::string>{"anna", "carl"}));
}

TEST(ClusterHub, PassesNoticesToTheHandlersOfTheOtherNodes) {
    ClusterFixture fixture;
    std::vector<std::string> heard;
    fixture.one.hub.onNotice("signed_out", [&](const std::string& text) { heard.push_back("n1 " + text); });
    fixture.two.hub.onNotice("signed_out", [&](const std::string& text) { heard.push_back("n2 " + text); });
    // The bus hands the notice back to n1 as well, but its own handler stays silent. The second
    // notice has no handler on either node and is dropped.
    fixture.one.hub.announce("signed_out", "session-hash");
    fixture.one.hub.announce("unheard", "nobody listens");
    EXPECT_EQ(heard, (std::vector<std::string>{"n2 session-hash"}));
}

TEST(ClusterHub, SetsItsViewOfAnotherNodeRightFromWhatThatNodeKeepsAndTellsItsClients) {
    ClusterFixture fixture;
    // n1 misses that bert signs off on n2 and that dave signs in there.
    fixture.nodes.erase(fixture.nodes.begin());
    fixture.two.hub.remove(fixture.key("bert"));
    int dave = 0;
    fixture.two.hub.add(&dave, std::make_shared<RecordingConnection>(), "dave", {"s1"}, R"({"id":"dave"})");
    // Brings dave's session into the kept state that n1 compares itself with below.
    fixture.two.hub.keepState();
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"anna", "bert"}));

    // Takes the other node's id, all that it keeps and the time at which that was read. Bert is
    // heard but not kept and goes; dave is kept but unheard and comes.
    fixture.one.hub.reconcile("n2", fixture.two.bus.kept, gateway::ClusterClock::now());
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"anna", "dave"}));
    auto watcher = fixture.connection("anna-follows");
    EXPECT_EQ(watcher->count(R"({"type":"user_offline","userId":"bert"})"), 1u);
    EXPECT_EQ(watcher->count(R"({"type":"user_online","user":{"id":"dave"}})"), 1u);
    // carl shares no server with either and hears of neither.
    EXPECT_EQ(fixture.connection("carl")->count("bert"), 0u);
    EXPECT_EQ(fixture.connection("carl")->count("dave"), 0u);

    // Once in line, reading the same again changes nothing and tells no one.
    fixture.one.hub.reconcile("n2", fixture.two.bus.kept, gateway::ClusterClock::now());
    EXPECT_EQ(watcher->count("bert"), 1u);
    EXPECT_EQ(watcher->count("dave"), 1u);
}

TEST(ClusterHub, EndsTheSessionsOfANodeThatKeepsNothingButOnlyTheUsersGoneEverywhereGoOffline) {
    ClusterFixture fixture;
    // An empty map means that n2 keeps no session at all, so bert's and anna's second one both
    // end.
    fixture.one.hub.reconcile("n2", {}, gateway::ClusterClock::now());
    EXPECT_EQ(fixture.one.hub.onlineMembers("s1"), (std::vector<std::string>{"anna"}));
    EXPECT_EQ(fixture.one.hub.sessionsOf("anna"), 1u);
    // Carl shares a server with anna but not with bert, so a user_offline reaching him could only
    // be about her.
    auto watcher = fixture.connection("carl");
    // anna still has her session on n1: nobody hears that she went offline.
    EXPECT_EQ(watcher->count("user_offline"), 0u);
    EXPECT_EQ(fixture.connection("anna-follows")->count(R"({"type":"user_offline","userId":"bert"})"), 1u);
    // With its last session gone, n2 is no longer listed as a node.
    EXPECT_EQ(fixture.one.hub.remoteNodes(), std::set<std::string>{});
}

TEST(ClusterHub, ComparesHeardAndKeptSessionsLeavingAloneWhatChangedDuringTheRead) {
    using namespace std::chrono_literals;
    // The moment of the read is the dividing line; the cases place each change a second before it
    // or a millisecond after it.
    auto read = gateway::ClusterClock::now();
    auto before = read - 1s;
    auto after = read + 1ms;
    struct Case {
        std::string what;
        std::map<std::string, gateway::ClusterClock::time_point> heard;
        std::set<std::string> kept;
        std::map<std::string, gateway::ClusterClock::time_point> removed;
        std::vector<std::string> gone;
        std::vector<std::string> missing;
    } cases[] = {
        {"in line", {{"a", before}}, {"a"}, {}, {}, {}},
        {"ended unheard", {{"a", before}, {"b", before}}, {"a"}, {}, {"b"}, {}},
        {"started unheard", {}, {"a"}, {}, {}, {"a"}},
        {"heard after the read began: kept later", {{"a", after}}, {}, {}, {}, {}},
        {"ended after the read began: the read is older", {}, {"a"}, {{"a", after}}, {}, {}},
        {"ended before the read and kept again: a new start", {}, {"a"}, {{"a", before}}, {}, {"a"}},
    };
    // A session is gone if it was heard before the read and is not kept, and missing if it is kept
    // but not heard. A change after the read outweighs both: "a", removed 1 ms after the read yet
    // still in the kept set, is not started again.
    for (const auto& c : cases) {
        auto diff = gateway::diffSessions(c.heard, c.kept, c.removed, read);
        EXPECT_EQ(diff.gone, c.gone) << c.what;
        EXPECT_EQ(diff.missing, c.missing) << c.what;
    }
}

TEST(ClusterHub, ANodeTakenForLostWhileCutOffKeepsItsSeatsAndBringsItsUsersBack) {
    ClusterFixture fixture;
    model::Channel channel{"sprache", "s2", "Sprachkanal", model::ChannelType::Voice};
    fixture.one.voice.join("carl", channel, false);
    // n2 takes n1 for lost while n1 still hears the bus: it hears its own users go offline and leave voice.
    fixture.two.hub.takeOverEndOf("n1");
    EXPECT_EQ(fixture.two.hub.onlineMembers("s2"), (std::vector<std::string>{"anna"}));
    // n1 hears the end of its own user's seat over the bus but holds on to it, because the
    // connection is still there.
    EXPECT_TRUE(fixture.one.voice.sitsIn("carl", "sprache"));

    // n1 tells the others of its own sessions and seats once more, which undoes the takeover on
    // n2.
    fixture.one.hub.reannounce(true);
    EXPECT_EQ(fixture.two.hub.onlineMembers("s2"), (std::vector<std::string>{"anna", "carl"}));
    EXPECT_TRUE(fixture.two.voice.sitsIn("carl", "sprache"));
    // anna's connection on n2 heard carl go and come back, in voice too.
    auto watcher = fixture.connection("anna-idle");
    EXPECT_EQ(watcher->count(R"({"type":"user_offline","userId":"carl"})"), 1u);
    EXPECT_EQ(watcher->count(R"({"type":"user_online","user":{"id":"carl"}})"), 1u);
    // Two joins: the first when carl sat down, the second from the new announcement.
    EXPECT_EQ(watcher->count(R"("userId":"carl","channelId":"sprache","action":"join")"), 2u);
}

TEST(ClusterHub, ConversationPartnersSeeEachOtherAcrossNodesAndToANodeThatStartsLater) {
    ClusterFixture fixture;
    std::vector<gateway::ClusterHub*> alone;
    Node late("n3", alone);
    int dora = 0;
    // Dora is in no server; the last argument names bert as her conversation partner, so that
    // alone lets the two see each other.
    fixture.one.hub.add(&dora, std::make_shared<RecordingConnection>(), "dora", {}, R"({"id":"dora"})", false,
                        {}, {"bert"});
    // Replayed after dora was added and without a call to keepState(), so her session must have
    // been kept as it was made.
    for (auto* node : {&fixture.one, &fixture.two}) {
        for (const auto& [key, message] : node->bus.kept) late.hub.receive(message);
    }
    EXPECT_TRUE(fixture.two.hub.see("bert", "dora"));
    EXPECT_TRUE(late.hub.see("dora", "bert"));

    // A message between carl (n1) and bert (n2) who share no server, then a block, told on n1.
    fixture.one.hub.setPartners("carl", "bert", true);
    // Anna's two connections watch carl because of s2; bert is added only by the conversation.
    EXPECT_EQ(
        fixture.receivers(fixture.two.hub, [](auto& hub, auto& f) { hub.toPresenceWatchers("carl", f); }),
        "anna-follows anna-idle bert");
    // The names are the other way round than in the call before: the tie has no direction, so
    // either order ends it.
    fixture.one.hub.setPartners("bert", "carl", false);
    EXPECT_FALSE(fixture.two.hub.see("bert", "carl"));
}
