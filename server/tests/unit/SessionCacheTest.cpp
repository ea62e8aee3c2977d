/*
 * Checks how long the cache may answer for a session without asking again, and what makes it
 * forget one. Times are plain seconds passed in by the test, so nothing waits. A caller takes
 * generation() before reading a session and hands it to remember(), which lets the cache reject a
 * result that a revocation has overtaken.
 */
#include <gtest/gtest.h>

#include "domain/SessionCache.hpp"

using kestrun::domain::SessionCache;

TEST(SessionCache, KeepsASessionForItsTimeButNeverPastItsEnd) {
    struct Case {
        std::int64_t sessionEnds;
        std::int64_t askedAt;
        bool known;
    } cases[] = {
        {10'000, 1'059, true},   // within the minute
        {10'000, 1'060, false},  // the minute is over
        {1'030, 1'029, true},    // the session ends first
        {1'030, 1'030, false},
    };
    // A new cache for each row, so no entry from an earlier case can answer.
    for (const auto& c : cases) {
        SessionCache cache(60);
        // Remembered at 1000 for 60 seconds, the entry ends at 1060 or at the session's own end,
        // whichever comes first. The end itself no longer counts: 1059 is known, 1060 is not.
        cache.remember("hash", "anna", c.sessionEnds, 1'000, cache.generation());
        EXPECT_EQ(cache.userOf("hash", c.askedAt).has_value(), c.known) << c.sessionEnds << " " << c.askedAt;
    }
}

TEST(SessionCache, RevokeForgetsOnlyThatUsersSessions) {
    SessionCache cache(60);
    cache.remember("anna-1", "anna", 5'000, 1'000, cache.generation());
    cache.remember("anna-2", "anna", 5'000, 1'000, cache.generation());
    cache.remember("berta", "berta", 5'000, 1'000, cache.generation());
    cache.revoke("anna");
    EXPECT_FALSE(cache.userOf("anna-1", 1'001).has_value());
    EXPECT_FALSE(cache.userOf("anna-2", 1'001).has_value());
    EXPECT_EQ(cache.userOf("berta", 1'001), "berta");
    // The revoked entries are really removed, not just hidden from userOf.
    EXPECT_EQ(cache.size(), 1u);
}

TEST(SessionCache, ASessionReadBeforeARevocationIsNotKept) {
    SessionCache cache(60);
    // Taken before the revocation, so it is out of date when remember() gets it below.
    auto readAt = cache.generation();
    cache.revoke("anna");  // e.g. the password was reset while the session was being read
    cache.remember("anna-1", "anna", 5'000, 1'000, readAt);
    EXPECT_FALSE(cache.userOf("anna-1", 1'001).has_value());
    // The revocation does not bar the user: the same session read afterwards is kept.
    cache.remember("anna-1", "anna", 5'000, 1'000, cache.generation());
    EXPECT_EQ(cache.userOf("anna-1", 1'001), "anna");
}

TEST(SessionCache, WhenFullDropsExpiredEntriesAndOtherwiseKeepsNoMore) {
    // Room for two entries. At 1070 "old" has run out (1000 + 60), while "fresh" lasts until 1110.
    SessionCache cache(60, 2);
    cache.remember("old", "anna", 5'000, 1'000, cache.generation());
    cache.remember("fresh", "berta", 5'000, 1'050, cache.generation());
    cache.remember("new", "clara", 5'000, 1'070, cache.generation());  // "old" has expired: it makes room
    EXPECT_FALSE(cache.userOf("old", 1'070).has_value());
    EXPECT_EQ(cache.userOf("new", 1'070), "clara");
    // "fresh" ends at 1110 and "new" at 1130, so both are still valid and neither is pushed out
    // for the newcomer.
    cache.remember("more", "doris", 5'000, 1'071, cache.generation());  // nothing expired: not kept
    EXPECT_FALSE(cache.userOf("more", 1'071).has_value());
    EXPECT_EQ(cache.size(), 2u);
}
