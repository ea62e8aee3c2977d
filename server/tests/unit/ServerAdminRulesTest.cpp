/*
 * Checks the rules for member timeouts, banner heights and changes to a server by calling the
 * domain functions directly, without a database or a running server. The current time is always
 * passed in as a fixed timestamp, so the expected ends are exact. Input that breaks a rule is
 * expected to throw a domain::Refusal, which refusalOf turns into a kind that can be compared.
 */
#include <gtest/gtest.h>

#include "domain/Clock.hpp"
#include "domain/MemberTimeout.hpp"
#include "domain/Refusal.hpp"
#include "domain/ServerAdmin.hpp"

using namespace kestrun;

namespace {

// The result is dereferenced unchecked, so pass only text that parses.
std::chrono::system_clock::time_point at(const std::string& iso) { return *domain::parseIsoTimestamp(iso); }

// An action that returns normally is recorded as a failure; the kind returned then only satisfies
// the signature. Exceptions other than a Refusal pass through to the test runner.
domain::RefusalKind refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const domain::Refusal& refusal) {
        return refusal.kind();
    }
    ADD_FAILURE() << "not refused";
    return domain::RefusalKind::Unavailable;
}

}  // namespace

TEST(ServerAdminRules, TimeoutEndsAfterTheMinutesGiven) {
    auto now = at("2026-12-15T16:00:00.000Z");
    struct Case {
        std::int64_t minutes;
        const char* end;
    };
    // 40320 minutes are 28 days, the longest timeout accepted. Counted from 15 December they end
    // on 12 January, so the last case also crosses a year.
    for (const Case& c : {Case{1, "2026-12-15T16:01:00.000Z"}, Case{5, "2026-12-15T16:05:00.000Z"},
                          Case{1440, "2026-12-16T16:00:00.000Z"}, Case{10080, "2026-12-22T16:00:00.000Z"},
                          Case{40320, "2027-01-12T16:00:00.000Z"}}) {
        auto end = domain::timeoutEnd(c.minutes, now);
        ASSERT_TRUE(end) << c.minutes;
        EXPECT_EQ(domain::isoTimestamp(*end), c.end) << c.minutes;
    }
    // Zero is valid input and gives no end at all, not an end equal to now.
    EXPECT_EQ(domain::timeoutEnd(0, now), std::nullopt);
}

TEST(ServerAdminRules, TimeoutOutsideTwentyEightDaysIsRefused) {
    auto now = at("2026-12-15T16:00:00.000Z");
    // The values lie just below and just above the range, and far outside it: 2^40 minutes in
    // nanoseconds no longer fit 64 bits.
    for (std::int64_t minutes : {std::int64_t{-1}, std::int64_t{40321}, std::int64_t{1} << 40}) {
        EXPECT_EQ(refusalOf([&] { domain::timeoutEnd(minutes, now); }), domain::RefusalKind::BadRequest)
            << minutes;
    }
}

TEST(ServerAdminRules, TimeoutEndReadsAsGermanDateInUtc) {
    // Seconds are cut off, not rounded: 16:05:59.900 still reads 16:05.
    EXPECT_EQ(domain::timeoutEndText(at("2026-12-15T16:05:59.900Z")), "15.12.2026, 16:05 Uhr (UTC)");
    EXPECT_EQ(domain::timeoutEndText(at("2027-01-02T03:04:00.000Z")), "02.01.2027, 03:04 Uhr (UTC)");
}

TEST(ServerAdminRules, TimedOutRefusalNamesTheEnd) {
    domain::Refusal refusal =
        domain::Refusal::timedOut("2026-12-15T16:05:00.000Z", "15.12.2026, 16:05 Uhr (UTC)");
    EXPECT_EQ(refusal.kind(), domain::RefusalKind::Forbidden);
    EXPECT_EQ(refusal.reason(), domain::Refusal::Reason::TimedOut);
    EXPECT_EQ(refusal.timedOutUntil(), "2026-12-15T16:05:00.000Z");
    EXPECT_NE(std::string(refusal.what()).find("bis 15.12.2026, 16:05 Uhr (UTC)"), std::string::npos);
}

TEST(ServerAdminRules, BannerHeights) {
    // The heights form a fixed set, not a range: 100 lies between 60 and 120 and is refused below.
    for (std::int64_t height : {0, 60, 120, 200}) EXPECT_TRUE(domain::validBannerHeight(height)) << height;
    for (std::int64_t height : {-60, 1, 59, 100, 201, 240})
        EXPECT_FALSE(domain::validBannerHeight(height)) << height;
}

TEST(ServerAdminRules, ServerChangesKeepWhatIsNotSent) {
    model::Server current;
    current.name = "Alt";
    current.description = "Beschreibung";
    current.banner_height = 120;
    model::ServerChanges kept = domain::serverChanges(current, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(kept.name, "Alt");
    EXPECT_EQ(kept.description, "Beschreibung");
    EXPECT_EQ(kept.banner_height, 120);

    // Values sent are trimmed. A blank description clears the old one, and a height of 0 counts as
    // sent, so it replaces 120.
    model::ServerChanges changed = domain::serverChanges(current, " Neu ", "  ", 0);
    EXPECT_EQ(changed.name, "Neu");
    EXPECT_EQ(changed.description, "");
    EXPECT_EQ(changed.banner_height, 0);

    // "ä" takes two bytes in UTF-8, so this is 1000 characters in 2000 bytes: the limit counts
    // characters, and one more is refused below.
    std::string longest;
    for (int i = 0; i < 1000; ++i) longest += "ä";
    EXPECT_EQ(domain::serverChanges(current, std::nullopt, longest, std::nullopt).description, longest);
    // Each row breaks one rule and leaves the other fields unsent, so the refusal can come only
    // from that field.
    for (const auto& [name, description, height] : std::vector<
             std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::int64_t>>>{
             {"  ", std::nullopt, std::nullopt},
             {std::string(101, 'n'), std::nullopt, std::nullopt},
             {std::nullopt, longest + "ä", std::nullopt},
             {std::nullopt, std::nullopt, 100},
         }) {
        EXPECT_EQ(refusalOf([&] { domain::serverChanges(current, name, description, height); }),
                  domain::RefusalKind::BadRequest);
    }
}
