/*
 * Drives LocalSharedLimit, which counts events per key in a sliding window, with a clock that
 * moves only when a test advances it. Results are therefore exact to the millisecond, including at
 * the window's edge.
 */
#include <gtest/gtest.h>

#include "domain/LocalSharedLimit.hpp"

using namespace kestrun;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    domain::LocalSharedLimit::Now reader() {
        // The returned reader refers to this clock, which must outlive the limit using it; the
        // tests declare it first.
        return [this] { return now; };
    }
};

}  // namespace

TEST(LocalSharedLimit, CountsEventsOfAKeyWithinTheWindowOnly) {
    FakeClock clock;
    domain::LocalSharedLimit limit(clock.reader());
    EXPECT_EQ(limit.count("k", 10s).events, 0);
    EXPECT_EQ(limit.mark("k", 10s).events, 1);
    clock.now += 4s;
    auto second = limit.mark("k", 10s);
    EXPECT_EQ(second.events, 2);
    EXPECT_EQ(second.until_fewer, 6000ms);  // the first leaves the window then
    EXPECT_EQ(limit.count("other", 10s).events, 0);
    clock.now += 6s;  // exactly one window after the first: it no longer counts
    auto left = limit.count("k", 10s);
    EXPECT_EQ(left.events, 1);
    EXPECT_EQ(left.until_fewer, 4000ms);
    // The second event was marked at 4 s and leaves at 14 s, which is now.
    clock.now += 4s;
    EXPECT_EQ(limit.count("k", 10s).events, 0);
}

TEST(LocalSharedLimit, ForgetsKeysWhoseEventsHaveAllLeftTheirWindow) {
    FakeClock clock;
    domain::LocalSharedLimit limit(clock.reader());
    limit.mark("brief", 1s);
    limit.mark("long", 10min);
    // Two minutes exceed the window of "brief" but not that of "long". Marking "new" then clears
    // out the expired key.
    clock.now += 2min;
    limit.mark("new", 1s);
    EXPECT_EQ(limit.trackedKeys(), 2u);  // "long" and "new"
    EXPECT_EQ(limit.count("long", 10min).events, 1);
}

TEST(LocalSharedLimit, AdmitsAtMostSoManyEventsPerWindow) {
    FakeClock clock;
    domain::LocalSharedLimit limit(clock.reader());
    auto first = limit.admit("k", 10s, 2);
    EXPECT_TRUE(first.admitted);
    EXPECT_EQ(first.count.events, 1);
    clock.now += 3s;
    EXPECT_TRUE(limit.admit("k", 10s, 2).admitted);
    auto third = limit.admit("k", 10s, 2);
    EXPECT_FALSE(third.admitted);
    EXPECT_EQ(third.count.events, 2);  // a refused event is not counted
    EXPECT_EQ(third.count.until_fewer, 7000ms);
    // Ten seconds after the first event it no longer counts, leaving one of two places taken.
    clock.now += 7s;
    EXPECT_TRUE(limit.admit("k", 10s, 2).admitted);
}
