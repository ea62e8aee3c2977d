#include <gtest/gtest.h>

#include <vector>

#include "ops/AddressQuota.hpp"

using kestrun::ops::AddressQuota;

TEST(AddressQuota, GrantsUpToTheBoundPerAddressAndNoMore) {
    AddressQuota quota(3);
    std::vector<AddressQuota::Slot> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(quota.take("192.0.2.1"));
        EXPECT_TRUE(held.back()) << i;
    }
    EXPECT_FALSE(quota.take("192.0.2.1"));
    EXPECT_EQ(quota.held("192.0.2.1"), 3u);  // a refused slot takes nothing
    // Another address has its own bound.
    auto other = quota.take("192.0.2.2");
    EXPECT_TRUE(other);
    EXPECT_EQ(quota.held("192.0.2.2"), 1u);

    // One that takes the place of a holder about to go is granted beyond the bound, and counted.
    auto beyond = quota.takeBeyond("192.0.2.1");
    EXPECT_TRUE(beyond);
    EXPECT_EQ(quota.held("192.0.2.1"), 4u);
    held.pop_back();
    EXPECT_FALSE(quota.take("192.0.2.1"));  // still at the bound until the next one goes
    held.pop_back();
    EXPECT_TRUE(quota.take("192.0.2.1"));
}

TEST(AddressQuota, ASlotGoesBackWhenReleasedOrDestroyedOnceOnly) {
    AddressQuota quota(2);
    auto first = quota.take("2001:db8::1");
    {
        auto second = quota.take("2001:db8::1");
        EXPECT_FALSE(quota.take("2001:db8::1"));
    }  // destroyed: back
    EXPECT_EQ(quota.held("2001:db8::1"), 1u);

    first.release();
    first.release();  // a second release gives back nothing more
    EXPECT_EQ(quota.held("2001:db8::1"), 0u);

    // A moved slot is given back once, by its new holder.
    auto moved = quota.take("2001:db8::1");
    AddressQuota::Slot holder = std::move(moved);
    EXPECT_FALSE(moved);
    moved.release();
    EXPECT_EQ(quota.held("2001:db8::1"), 1u);
    holder = quota.take("2001:db8::2");  // assigning gives back the one it held
    EXPECT_EQ(quota.held("2001:db8::1"), 0u);
    EXPECT_EQ(quota.held("2001:db8::2"), 1u);
}

TEST(AddressQuota, NoBoundGrantsEverySlotAndStillCounts) {
    AddressQuota quota(0);
    std::vector<AddressQuota::Slot> held;
    for (int i = 0; i < 1000; ++i) held.push_back(quota.take("127.0.0.1"));
    EXPECT_TRUE(held.back());
    EXPECT_EQ(quota.held("127.0.0.1"), 1000u);
    held.clear();
    EXPECT_EQ(quota.held("127.0.0.1"), 0u);
}
