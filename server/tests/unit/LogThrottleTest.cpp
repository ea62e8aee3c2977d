#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "ops/LogThrottle.hpp"

using kestrun::ops::LogThrottle;
using namespace std::chrono_literals;

TEST(LogThrottle, OneLinePerIntervalEachNamingWhatItStandsFor) {
    auto start = LogThrottle::Clock::time_point{} + 1h;
    LogThrottle throttle(10s);
    struct Step {
        std::chrono::milliseconds at;
        std::optional<std::uint64_t> line;  // the count a line names, or no line
    };
    const std::vector<Step> steps = {
        {0ms, 1},                // the first is written at once
        {1ms, std::nullopt},     // then held back within the interval...
        {5s, std::nullopt},      //
        {9999ms, std::nullopt},  //
        {10s, 4},                // ...and the next line counts them and itself
        {10s, std::nullopt},     // a new interval starts with that line
        {19s, std::nullopt},     //
        {25s, 3},                // a line is due when the interval is over, however late
        {60s, 1},                // after a quiet while, nothing is held back
    };
    for (const auto& step : steps)
        EXPECT_EQ(throttle.occurred(start + step.at), step.line) << step.at.count();
}

TEST(LogThrottle, AFloodFromManyThreadsGivesOneLineAndLosesNoCount) {
    auto start = LogThrottle::Clock::time_point{} + 1h;
    LogThrottle throttle(1s);
    std::atomic<int> lines{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10000; ++i)
                    if (throttle.occurred(start)) ++lines;
            });
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(throttle.occurred(start + 1s), 40000u);  // the 39,999 held back and this one
}
