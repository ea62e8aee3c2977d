/*
 * Exercises the helpers of the WHIP client: resolving the Location of a session, posting an offer,
 * recognising loopback endpoints and vetting bearer tokens. resolveLocation and postOffer return a
 * variant in which index 1 holds an error text, so the tests check the index before reading an
 * alternative. The one offer posted goes to a loopback port, so no outside server is needed.
 */
#include <gtest/gtest.h>

#include "WhipClient.hpp"

using namespace kestrun::capture;

TEST(WhipClient, TheLocationIsResolvedAgainstTheEndpoint) {
    struct Case {
        const char* base;
        const char* location;
        const char* resolved;
    };
    // A relative location replaces the last path segment: "/rtc/whip/v1" with "v1/PA_x1" gives
    // "/rtc/whip/v1/PA_x1". One starting with "//" keeps just the scheme, so the query "room=a" is
    // dropped.
    const Case cases[] = {
        {"http://127.0.0.1:7880/whip/v1", "/whip/v1/PA_x1", "http://127.0.0.1:7880/whip/v1/PA_x1"},
        {"https://voice.example/rtc/whip/v1", "v1/PA_x1", "https://voice.example/rtc/whip/v1/PA_x1"},
        {"https://voice.example/whip/v1", "https://other.example/r/1", "https://other.example/r/1"},
        {"https://voice.example/whip/v1?room=a", "//media.example/r/2", "https://media.example/r/2"},
    };
    for (const auto& entry : cases) {
        auto resolved = resolveLocation(entry.base, entry.location);
        // The message is evaluated on failure alone; std::get<1> would throw on a successful
        // result.
        ASSERT_EQ(resolved.index(), 0U) << entry.location << ": " << std::get<1>(resolved);
        EXPECT_EQ(std::get<0>(resolved), entry.resolved);
    }
    auto bad = resolveLocation("not an address", "/whip/v1/x");
    ASSERT_EQ(bad.index(), 1U);
    EXPECT_EQ(std::get<1>(bad), "the WHIP URL is not an absolute address");
}

TEST(WhipClient, AnUnreachableEndpointIsAnErrorWithoutTheToken) {
    // Port 1 on loopback refuses at once.
    auto posted = postOffer("http://127.0.0.1:1/whip/v1", "very-secret-token", "v=0\r\n");
    ASSERT_EQ(posted.index(), 1U);
    EXPECT_EQ(std::get<1>(posted).rfind("WHIP offer not delivered: ", 0), 0U) << std::get<1>(posted);
    EXPECT_EQ(std::get<1>(posted).find("very-secret-token"), std::string::npos);
}

TEST(WhipClient, LoopbackEndpointsAreRecognised) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:7880/whip/v1", true},  {"http://127.8.9.10/whip/v1", true},
        {"http://LOCALHOST:7880/whip/v1", true},  {"http://[::1]:7880/whip/v1", true},
        {"https://voice.example/whip/v1", false}, {"http://127.0.0.1.example/whip/v1", false},
        {"http://10.0.0.2:7880/whip/v1", false},  {"not an address", false},
    };
    for (auto [url, loopback] : cases) EXPECT_EQ(endpointIsLoopback(url), loopback) << url;
}

TEST(WhipClient, ATokenWithControlCharactersIsRefused) {
    EXPECT_TRUE(usableBearerToken("eyJhbGciOiJIUzI1NiJ9.e30.c2ln"));
    EXPECT_TRUE(usableBearerToken("with spaces and \"quotes\""));
    EXPECT_FALSE(usableBearerToken(""));
    // A line break would end the HTTP header that carries the token and begin another.
    EXPECT_FALSE(usableBearerToken("abc\r\nX-Injected: 1"));
    EXPECT_FALSE(usableBearerToken("abc\rdef"));
    // The explicit length keeps the NUL and what follows it; without it the string would be just
    // "abc".
    EXPECT_FALSE(usableBearerToken(std::string("abc\0def", 7)));
    EXPECT_FALSE(usableBearerToken("tab\there"));
    // DEL is 0x7f, above the printable range, so a test for values below 0x20 would miss it.
    EXPECT_FALSE(usableBearerToken("del\x7f"));
}
