#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gateway/FrameRate.hpp"

using kestrun::gateway::FrameRate;
using Verdict = FrameRate::Verdict;
using namespace std::chrono_literals;

namespace {

// `count` frames at `at`; the verdicts in order.
std::vector<Verdict> send(FrameRate& rate, FrameRate::Clock::time_point at, int count) {
    std::vector<Verdict> verdicts;
    for (int i = 0; i < count; ++i) verdicts.push_back(rate.count(at));
    return verdicts;
}

int admitted(const std::vector<Verdict>& verdicts) {
    return static_cast<int>(std::count(verdicts.begin(), verdicts.end(), Verdict::Admitted));
}

}  // namespace

TEST(FrameRate, AdmitsUpToTheLimitThenRefusesThenCallsItFlooding) {
    auto start = FrameRate::Clock::time_point{} + 1h;
    FrameRate rate(5, 1000ms, start);
    auto verdicts = send(rate, start + 10ms, 10);
    EXPECT_EQ(admitted(verdicts), 5);
    for (int i = 5; i < 9; ++i) EXPECT_EQ(verdicts[i], Verdict::Refused) << i;
    EXPECT_EQ(verdicts[9], Verdict::Flooding);  // the tenth within the window: twice the limit
    EXPECT_EQ(rate.untilFewer(start + 10ms), 990ms);
}

TEST(FrameRate, FramesLeaveTheWindowAsItSlides) {
    auto start = FrameRate::Clock::time_point{} + 1h;
    FrameRate rate(4, 1000ms, start);
    EXPECT_EQ(admitted(send(rate, start, 2)), 2);
    EXPECT_EQ(admitted(send(rate, start + 500ms, 3)), 2);  // four within the window
    // The first two leave after one window; the later two are still in it.
    EXPECT_EQ(admitted(send(rate, start + 1000ms, 3)), 2);
    EXPECT_EQ(rate.untilFewer(start + 1000ms), 500ms);
    // Long after, everything is forgotten.
    EXPECT_EQ(admitted(send(rate, start + 10s, 4)), 4);
}

TEST(FrameRate, RefusedFramesAloneDoNotOpenTheWindowAgain) {
    auto start = FrameRate::Clock::time_point{} + 1h;
    FrameRate rate(3, 1000ms, start);
    EXPECT_EQ(admitted(send(rate, start, 5)), 3);
    // Refused frames keep counting towards flooding until they leave the window too.
    EXPECT_EQ(send(rate, start + 900ms, 1).front(), Verdict::Flooding);
    EXPECT_EQ(send(rate, start + 1000ms, 1).front(), Verdict::Admitted);
}

TEST(FrameRate, NoLimitAdmitsEverything) {
    FrameRate rate(0, 1000ms);
    EXPECT_EQ(admitted(send(rate, FrameRate::Clock::now(), 10000)), 10000);
}
