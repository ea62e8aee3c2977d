/*
 * Checks the rules for an event's name, description and times. Valid input comes back in the form
 * to be stored; invalid input throws a Refusal whose German text is compared word for word. The
 * time checks get a fixed current moment passed in, so they do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/Clock.hpp"
#include "domain/EventRules.hpp"
#include "domain/Refusal.hpp"

using namespace kestrun;

namespace {

// Gives the text of the refusal, or an empty string when the action throws nothing, so a missing
// refusal fails the comparison. Other exceptions pass through and fail the test.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const domain::Refusal& error) {
        return error.what();
    }
    return "";
}

// Dereferenced without a check, so the literal must stay in a form the parser accepts.
const auto kNow = *domain::parseIsoTimestamp("2026-06-01T12:00:00.000Z");

}  // namespace

TEST(EventRules, NameIsTrimmedAndHoldsOneTo100Characters) {
    EXPECT_EQ(domain::eventName("  Spieleabend \n"), "Spieleabend");
    // 150 characters go in, but only 50 remain after trimming: the limit applies to the trimmed
    // name.
    EXPECT_EQ(domain::eventName(std::string(50, 'x') + std::string(100, ' ')), std::string(50, 'x'));
    EXPECT_EQ(refusal([] { domain::eventName(" \t "); }), "Gib dem Event einen Namen.");
    EXPECT_EQ(refusal([] { domain::eventName(std::string(101, 'x')); }),
              "Der Name des Events ist zu lang (höchstens 100 Zeichen).");
}

TEST(EventRules, BlankDescriptionIsNone) {
    EXPECT_EQ(domain::eventDescription(std::nullopt), std::nullopt);
    // A description of blanks alone is stored as none, not refused as a blank name is.
    EXPECT_EQ(domain::eventDescription(std::string("  \n ")), std::nullopt);
    EXPECT_EQ(domain::eventDescription(std::string(" Snacks ")), "Snacks");
    EXPECT_EQ(refusal([] { domain::eventDescription(std::string(1001, 'x')); }),
              "Die Beschreibung des Events ist zu lang (höchstens 1000 Zeichen).");
}

TEST(EventRules, TimesComeInOneFormWithAnEndAfterTheStart) {
    struct Case {
        std::string start;
        std::optional<std::string> end;
        std::string startStored;
        std::optional<std::string> endStored;
    };
    // Fractions are filled up to three digits, so ".5Z" becomes ".500Z", and a blank end counts as
    // no end. The last start lies exactly 60 seconds before kNow and still passes.
    for (const Case& each : std::vector<Case>{
             {"2026-06-01T18:00:00Z", std::nullopt, "2026-06-01T18:00:00.000Z", std::nullopt},
             {"2026-06-01T18:00:00.5Z", std::string(" "), "2026-06-01T18:00:00.500Z", std::nullopt},
             {"2026-06-01T18:00:00Z", std::string("2026-06-01T18:00:01Z"), "2026-06-01T18:00:00.000Z",
              std::string("2026-06-01T18:00:01.000Z")},
             // A start picked for the current minute is no start in the past.
             {"2026-06-01T11:59:00.000Z", std::nullopt, "2026-06-01T11:59:00.000Z", std::nullopt},
         }) {
        auto times = domain::eventTimes(each.start, each.end, kNow);
        EXPECT_EQ(times.start, each.startStored) << each.start;
        EXPECT_EQ(times.end, each.endStored) << each.start;
    }
}

TEST(EventRules, RefusesTimesThatCannotBe) {
    struct Case {
        std::string start;
        std::optional<std::string> end;
        std::string error;
    };
    // 11:58:59.999 is 60.001 seconds before kNow, one millisecond beyond what passes above. An end
    // equal to the start is refused even when written differently, so moments are compared, not
    // texts. A time with an offset such as +02:00 is refused as well.
    for (const Case& each : std::vector<Case>{
             {"", std::nullopt, "Gib einen gültigen Start an."},
             {"2026-06-01 18:00", std::nullopt, "Gib einen gültigen Start an."},
             {"2026-06-01T18:00:00+02:00", std::nullopt, "Gib einen gültigen Start an."},
             {"2026-06-01T11:58:59.999Z", std::nullopt, "Der Start darf nicht in der Vergangenheit liegen."},
             {"2026-06-01T18:00:00Z", std::string("2026-06-01T18:00:00.000Z"),
              "Das Ende muss nach dem Start liegen."},
             {"2026-06-01T18:00:00Z", std::string("2026-06-01T17:00:00Z"),
              "Das Ende muss nach dem Start liegen."},
             {"2026-06-01T18:00:00Z", std::string("bald"), "Gib ein gültiges Ende an oder lass es leer."},
         }) {
        EXPECT_EQ(refusal([&] { domain::eventTimes(each.start, each.end, kNow); }), each.error)
            << each.start << " / " << each.end.value_or("-");
    }
}
