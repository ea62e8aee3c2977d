/*
 * Checks that a user who goes over an allowance is refused with the right wait and German text,
 * and that waiting that long is enough. In the main test the shared counter reads the time through
 * a callback to a fake clock, so waiting means moving that clock by hand. UsageLimits works on top
 * of the counter with small settings. The last test covers the rounding and wording of waiting
 * times on their own.
 */
#include <gtest/gtest.h>

#include "domain/LocalSharedLimit.hpp"
#include "domain/Refusal.hpp"
#include "domain/UsageLimits.hpp"

using namespace kestrun;
using namespace std::chrono_literals;
using Use = domain::UsageLimits::Use;

namespace {

struct FakeClock {
    // Starts an hour after the clock's epoch, more than the longest window of 10 minutes, so
    // reckoning back by a window stays positive.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

domain::UsageLimitSettings smallLimits() {
    domain::UsageLimitSettings settings;
    settings.messages = {3, 10s};
    settings.uploads = {2, 1min};
    settings.link_previews = {4, 1min};
    settings.friend_requests = {1, 10min};
    return settings;
}

}  // namespace

TEST(UsageLimits, RefusesTheUseOverTheLimitWithTheTimeToWait) {
    struct Case {
        Use use;
        int most;
        int retryAfter;
        const char* text;
    };
    const std::vector<Case> cases = {
        {Use::Message, 3, 8, "Du sendest zu viele Nachrichten. Bitte warte 8 Sekunden."},
        {Use::Upload, 2, 58, "Du lädst zu viele Dateien hoch. Bitte warte 58 Sekunden."},
        {Use::LinkPreview, 4, 58, "Zu viele Linkvorschauen in kurzer Zeit. Bitte warte 58 Sekunden."},
        {Use::FriendRequest, 1, 598,
         "Du hast zu viele Freundschaftsanfragen gesendet. Bitte warte 10 Minuten."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeClock clock;
        domain::LocalSharedLimit shared([&clock] { return clock.now; });
        domain::UsageLimits limits(shared, smallLimits());
        for (int i = 0; i < c.most; ++i) EXPECT_NO_THROW(limits.take(c.use, "flut"));
        // The expected wait is the window less these 2 seconds: 10 - 2 = 8 for messages, and 600 -
        // 2 = 598 for friend requests, which the text rounds up to 10 minutes.
        clock.now += 2s;
        try {
            limits.take(c.use, "flut");
            ADD_FAILURE() << "not refused";
        } catch (const domain::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), domain::RefusalKind::TooManyRequests);
            EXPECT_EQ(refusal.retryAfterSeconds(), c.retryAfter);
            EXPECT_STREQ(refusal.what(), c.text);
        }
        // Someone else, and another use of the same user, have their own allowance.
        EXPECT_NO_THROW(limits.take(c.use, "ruhig"));
        EXPECT_NO_THROW(limits.take(c.use == Use::Message ? Use::Upload : Use::Message, "flut"));
        // Refused uses were not counted: once the first ones leave the window, there is room again.
        clock.now += std::chrono::seconds(c.retryAfter);
        // The clock now stands exactly one window after the first uses, for messages at 2 + 8 = 10
        // seconds, so they must no longer count at the boundary itself.
        EXPECT_NO_THROW(limits.take(c.use, "flut"));
    }
}

TEST(UsageLimits, ALimitOfZeroLimitsNothing) {
    domain::LocalSharedLimit shared;
    domain::UsageLimits limits(shared, {});
    for (int i = 0; i < 1000; ++i) ASSERT_NO_THROW(limits.take(Use::Message, "viel")) << i;
}

TEST(UsageLimits, SaysHowLongToWaitAsASentenceNeedsIt) {
    EXPECT_EQ(domain::waitingTime(1), "1 Sekunde");
    EXPECT_EQ(domain::waitingTime(45), "45 Sekunden");
    EXPECT_EQ(domain::waitingTime(90), "90 Sekunden");
    // Above 90 seconds the text changes to minutes, rounded up: 91 seconds become 2 minutes, never
    // a wait that is too short.
    EXPECT_EQ(domain::waitingTime(91), "2 Minuten");
    EXPECT_EQ(domain::waitingTime(600), "10 Minuten");
    // Part seconds round up too, and even a wait of zero is reported as 1.
    EXPECT_EQ(domain::secondsToWait(0ms), 1);
    EXPECT_EQ(domain::secondsToWait(1001ms), 2);
}
