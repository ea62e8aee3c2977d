#include <gtest/gtest.h>

#include "cluster/PendingQueue.hpp"

using namespace kestrun::cluster;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> payloads(const std::vector<PendingQueue::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.command.back());
    return out;
}

PendingQueue::Command message(const std::string& payload) { return {"PUBLISH", "bus", payload}; }

}  // namespace

TEST(PendingQueue, ABatchThatWasNotSentGoesBackInFrontOfWhatCameMeanwhile) {
    PendingQueue queue;
    auto now = PendingQueue::Clock::now();
    queue.push(message("1"), now);
    queue.push(message("2"), now);
    auto batch = queue.takeAll();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.bytes(), 0u);
    queue.push(message("3"), now);
    EXPECT_EQ(queue.putBack(std::move(batch)), 0u);
    EXPECT_EQ(payloads(queue.takeAll()), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(PendingQueue, DropsTheOldestPastTheCountTheBytesOrTheAge) {
    auto start = PendingQueue::Clock::now();
    {
        PendingQueue queue({.messages = 2, .bytes = 1 << 20, .age = 30s});
        EXPECT_EQ(queue.push(message("1"), start), 0u);
        EXPECT_EQ(queue.push(message("2"), start), 0u);
        EXPECT_EQ(queue.push(message("3"), start), 1u);
        EXPECT_EQ(payloads(queue.takeAll()), (std::vector<std::string>{"2", "3"}));
    }
    {
        // Each message counts its arguments: "PUBLISH" "bus" and ten bytes are 20.
        PendingQueue queue({.messages = 100, .bytes = 45, .age = 30s});
        queue.push(message("aaaaaaaaaa"), start);
        queue.push(message("bbbbbbbbbb"), start);
        EXPECT_EQ(queue.bytes(), 40u);
        EXPECT_EQ(queue.push(message("cccccccccc"), start), 1u);
        EXPECT_EQ(queue.bytes(), 40u);
        auto batch = queue.takeAll();
        queue.push(message("dddddddddd"), start);
        // Put back past the limit, the oldest of all goes.
        EXPECT_EQ(queue.putBack(std::move(batch)), 1u);
        EXPECT_EQ(payloads(queue.takeAll()), (std::vector<std::string>{"cccccccccc", "dddddddddd"}));
    }
    {
        PendingQueue queue({.messages = 100, .bytes = 1 << 20, .age = 30s});
        queue.push(message("old"), start);
        queue.push(message("newer"), start + 10s);
        EXPECT_EQ(queue.dropExpired(start + 30s), 0u);
        EXPECT_EQ(queue.dropExpired(start + 31s), 1u);
        EXPECT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue.dropExpired(start + 41s), 1u);
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.bytes(), 0u);
    }
}

TEST(PendingQueue, KeepsOneMessageLargerThanTheByteLimitAlone) {
    PendingQueue queue({.messages = 100, .bytes = 8, .age = 30s});
    auto now = PendingQueue::Clock::now();
    queue.push(message("small"), now);
    EXPECT_EQ(queue.push(message(std::string(100, 'x')), now), 1u);
    EXPECT_EQ(queue.size(), 1u);
}
