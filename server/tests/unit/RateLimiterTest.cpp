#include <gtest/gtest.h>

#include "domain/RateLimiter.hpp"

using kestrun::domain::RateLimiter;

TEST(RateLimiter, AllowsABurstThenRefillsEvenly) {
    RateLimiter limiter(6);  // one request every 10 s once the burst is spent
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.allow("a", 0)) << i;
    EXPECT_FALSE(limiter.allow("a", 0));
    EXPECT_FALSE(limiter.allow("a", 9'999));
    EXPECT_TRUE(limiter.allow("a", 10'000));
    EXPECT_FALSE(limiter.allow("a", 10'001));
    // A long pause fills the bucket up to its size, not beyond.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.allow("a", 600'000)) << i;
    EXPECT_FALSE(limiter.allow("a", 600'000));
}

TEST(RateLimiter, KeysAreIndependent) {
    RateLimiter limiter(1);
    EXPECT_TRUE(limiter.allow("10.0.0.1", 0));
    EXPECT_FALSE(limiter.allow("10.0.0.1", 0));
    EXPECT_TRUE(limiter.allow("10.0.0.2", 0));
}

TEST(RateLimiter, ZeroMeansUnlimited) {
    RateLimiter limiter(0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("a", 0));
}

TEST(RateLimiter, ForgetsKeysThatWentQuiet) {
    RateLimiter limiter(5);
    for (int i = 0; i < 100; ++i) limiter.allow("client-" + std::to_string(i), 0);
    EXPECT_EQ(limiter.trackedKeys(), 100u);
    limiter.allow("late", 120'000);
    EXPECT_EQ(limiter.trackedKeys(), 1u);
}

TEST(RateLimiter, ClockGoingBackDoesNotRefill) {
    RateLimiter limiter(1);
    EXPECT_TRUE(limiter.allow("a", 50'000));
    EXPECT_FALSE(limiter.allow("a", 0));
    EXPECT_FALSE(limiter.allow("a", 50'000));
}
