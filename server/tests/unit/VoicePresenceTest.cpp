/*
 * Tests who may take a seat in a voice channel, how seats are counted and what watchers of a
 * server are told. VoicePresence is built on a Hub, through which its join and leave events reach
 * the registered connections. A user holds one seat at a time, so joining elsewhere gives up the
 * old one. The first test lets threads compete for the seats, while the others run their steps in
 * a fixed order and look at the counts in between.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "RecordingConnection.hpp"
#include "domain/Refusal.hpp"
#include "gateway/Hub.hpp"
#include "gateway/VoicePresence.hpp"

using namespace kestrun;

namespace {

model::Channel voiceChannel(const std::string& id, int userLimit, const std::string& serverId = "s1") {
    model::Channel channel{id, serverId, "Sprachkanal", model::ChannelType::Voice};
    channel.user_limit = userLimit;
    return channel;
}

}  // namespace

TEST(VoicePresence, NeverSeatsMoreThanTheLimitWhenManyJoinAtOnce) {
    // A race may not show in a single run, so the contest is repeated 50 times, each with a fresh
    // hub and presence.
    constexpr int kLimit = 3, kJoiners = 16, kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        gateway::Hub hub;
        gateway::VoicePresence voice(hub);
        model::Channel channel = voiceChannel("v" + std::to_string(round), kLimit);
        std::atomic<int> seated{0}, refused{0};
        // Holds the threads back until all 16 have arrived, so that their joins overlap instead of
        // running in the order the threads were started.
        std::barrier start(kJoiners);
        std::vector<std::thread> joiners;
        for (int i = 0; i < kJoiners; ++i) {
            // The index is captured by value because the loop goes on changing it while the
            // threads run. The rest is captured by reference and must outlive them.
            joiners.emplace_back([&, i] {
                start.arrive_and_wait();
                try {
                    voice.join("u" + std::to_string(i), channel, false);
                    ++seated;
                } catch (const domain::Refusal& refusal) {
                    EXPECT_STREQ(refusal.what(), "Voice-Channel ist voll");
                    ++refused;
                }
            });
        }
        // Waiting for the threads comes before reading the counters, which are final only then,
        // and before the captured locals go out of scope.
        for (auto& joiner : joiners) joiner.join();
        ASSERT_EQ(seated, kLimit) << "round " << round;
        // Every joiner ends up either seated or refused: 3 seated leave 16 - 3 = 13 refused.
        ASSERT_EQ(refused, kJoiners - kLimit);
        ASSERT_EQ(voice.seatsIn({"s1"}).size(), static_cast<std::size_t>(kLimit));
    }
}

TEST(VoicePresence, LimitsCountOthersOnlyAndLetTheExemptIn) {
    gateway::Hub hub;
    gateway::VoicePresence voice(hub);
    model::Channel full = voiceChannel("v1", 1);
    voice.join("anna", full, false);
    voice.join("anna", full, false);  // joining again takes no second seat
    EXPECT_THROW(voice.join("bert", full, false), domain::Refusal);
    // The last argument exempts the user from the limit, so the channel holds two although its
    // limit is 1.
    voice.join("owner", full, true);
    EXPECT_EQ(voice.seatsIn({"s1"}).size(), 2u);
    // Both seats are given up, so the channel is empty when bert, refused above, tries again.
    voice.leave("anna");
    voice.leave("owner");
    EXPECT_NO_THROW(voice.join("bert", full, false));
    EXPECT_NO_THROW(voice.join("carl", voiceChannel("v2", 0), false));  // 0: no limit
}

TEST(VoicePresence, CountsTheSeatsOfAChannelWithoutTheAskingUser) {
    gateway::Hub hub;
    gateway::VoicePresence voice(hub);
    const domain::VoiceSeats& seats = voice;
    EXPECT_EQ(seats.seatedIn("v1", "anna"), 0);
    voice.join("anna", voiceChannel("v1", 0), false);
    voice.join("bert", voiceChannel("v1", 0), false);
    voice.join("carl", voiceChannel("v2", 0), false);
    // Someone without a seat takes nothing off the count, so this yields the full number. Asking
    // as anna leaves only bert.
    EXPECT_EQ(seats.seatedIn("v1", "nobody"), 2);
    EXPECT_EQ(seats.seatedIn("v1", "anna"), 1);
    EXPECT_EQ(seats.seatedIn("v2", "anna"), 1);
    voice.join("bert", voiceChannel("v2", 0), false);  // a move frees the old seat
    EXPECT_EQ(seats.seatedIn("v1", "nobody"), 1);
    EXPECT_EQ(seats.seatedIn("v2", "nobody"), 2);
    voice.leave("anna");
    EXPECT_EQ(seats.seatedIn("v1", "nobody"), 0);
    EXPECT_TRUE(seats.sitsIn("bert", "v2"));
    EXPECT_FALSE(seats.sitsIn("bert", "v1"));  // moved on
    EXPECT_FALSE(seats.sitsIn("anna", "v1"));  // left
    EXPECT_FALSE(seats.sitsIn("nobody", "v2"));
}

TEST(VoicePresence, MovingToAnotherServerIsALeaveThere) {
    gateway::Hub hub;
    auto first = std::make_shared<RecordingConnection>();
    auto second = std::make_shared<RecordingConnection>();
    // Only the addresses of these two are used, as distinct keys for the connections.
    int a = 0, b = 0;
    hub.add(&a, first, "watcher-1", {"s1"}, "{}");
    hub.add(&b, second, "watcher-2", {"s2"}, "{}");
    gateway::VoicePresence voice(hub);
    voice.join("anna", voiceChannel("v1", 0, "s1"), false);
    // The new channel belongs to another server, so the watcher of s1 must see a leave while the
    // watcher of s2 sees the join.
    voice.join("anna", voiceChannel("v2", 0, "s2"), false);
    EXPECT_EQ(first->count("\"action\":\"join\""), 1u);
    EXPECT_EQ(first->count("\"action\":\"leave\""), 1u);
    EXPECT_EQ(second->count("\"channelId\":\"v2\",\"action\":\"join\""), 1u);
    EXPECT_EQ(voice.seatsIn({"s1"}).size(), 0u);
    voice.leaveServer("anna", "s1");  // not seated there: nothing happens
    EXPECT_EQ(second->count("\"action\":\"leave\""), 0u);
    voice.leaveServer("anna", "s2");
    EXPECT_EQ(second->count("\"action\":\"leave\""), 1u);
}
