/*
 * Checks the metrics through their rendered text, as a scraper would read them. Each test raises
 * events on a fresh Metrics object and looks up the values by name with sample(), so a renamed or
 * missing metric fails as well as a wrong count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "ops/Metrics.hpp"

using kestrun::ops::Metrics;

namespace {

// The value of an unlabelled sample in the rendered text, or -1 when it is missing.
long sample(const Metrics& metrics, const std::string& name) {
    std::smatch match;
    // Kept in a variable because the match points into this string.
    std::string text = metrics.render();
    // The name must start a line and be followed by a space and a number, so "# TYPE" lines and
    // longer names do not match. It goes into the pattern unescaped, which suits names of letters
    // and underscores.
    if (!std::regex_search(text, match, std::regex("(^|\n)" + name + " (-?[0-9]+)\n"))) return -1;
    return std::stol(match[2]);
}

}  // namespace

TEST(Metrics, GaugesFollowWhatIsHeldAndTheCounterOnlyGrows) {
    // down is empty for counters, and calling an empty std::function throws, so it is used only
    // where gauge is set.
    struct Case {
        const char* name;
        std::function<void(Metrics&)> up, down;
        bool gauge;
    };
    const std::vector<Case> cases = {
        {"kestrun_socket_links_live", &Metrics::socketLinkCreated, &Metrics::socketLinkDestroyed, true},
        {"kestrun_gateway_sessions_live", &Metrics::gatewaySessionCreated, &Metrics::gatewaySessionDestroyed,
         true},
        {"kestrun_gateway_slow_readers_closed_total", &Metrics::slowReaderClosed, nullptr, false},
        {"kestrun_database_lost_total", &Metrics::databaseLost, nullptr, false},
        {"kestrun_database_recovered_total", &Metrics::databaseRecovered, nullptr, false},
        {"kestrun_bus_lost_total", &Metrics::busLost, nullptr, false},
        {"kestrun_bus_recovered_total", &Metrics::busRecovered, nullptr, false},
        {"kestrun_bus_messages_dropped_total", [](Metrics& m) { m.busMessagesDropped(1); }, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Metrics metrics;
        // 0 and not -1: a metric is rendered before its first event.
        EXPECT_EQ(sample(metrics, c.name), 0);
        for (int i = 0; i < 3; ++i) c.up(metrics);
        EXPECT_EQ(sample(metrics, c.name), 3);
        if (c.gauge) {
            c.down(metrics);
            EXPECT_EQ(sample(metrics, c.name), 2);
            c.down(metrics);
            c.down(metrics);
            EXPECT_EQ(sample(metrics, c.name), 0);
        }
        // The line break at the end makes the type match as a whole word.
        std::string type = std::string("# TYPE ") + c.name + (c.gauge ? " gauge\n" : " counter\n");
        EXPECT_NE(metrics.render().find(type), std::string::npos);
    }
}

TEST(Metrics, EachGaugeCountsOnItsOwn) {
    Metrics metrics;
    metrics.socketLinkCreated();
    metrics.socketLinkCreated();
    metrics.gatewaySessionCreated();
    metrics.connectionOpened();
    EXPECT_EQ(sample(metrics, "kestrun_socket_links_live"), 2);
    EXPECT_EQ(sample(metrics, "kestrun_gateway_sessions_live"), 1);
    EXPECT_EQ(sample(metrics, "kestrun_open_connections"), 1);
    EXPECT_EQ(sample(metrics, "kestrun_gateway_slow_readers_closed_total"), 0);
}

TEST(Metrics, CountsEveryDroppedBusMessageOfABatch) {
    Metrics metrics;
    metrics.busMessagesDropped(40);
    metrics.busMessagesDropped(2);
    // The argument is added, 40 + 2, rather than each call counting as one.
    EXPECT_EQ(sample(metrics, "kestrun_bus_messages_dropped_total"), 42);
    EXPECT_EQ(sample(metrics, "kestrun_bus_lost_total"), 0);
}
