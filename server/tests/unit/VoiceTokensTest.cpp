/*
 * Covers the tokens that let a user into a voice room, along with the rule for a full channel and
 * the address for screen sharing. The claims are built as JSON text from key, user, channel and a
 * given time, then signed with the secret into a JWT. As the time is passed in and not read from a
 * clock, the same input gives the same token and can be compared with a fixed string.
 */
#include <gtest/gtest.h>

#include "domain/VoiceSeats.hpp"
#include "domain/VoiceTokens.hpp"

using namespace kestrun;

namespace {

model::User anna() {
    model::User user;
    user.id = "u-42";
    // The quotes must be escaped in the JSON claims, while the umlaut stays as plain UTF-8.
    user.username = "Anna \"A\" Müller";
    return user;
}

}  // namespace

TEST(VoiceTokens, ClaimsNameTheUserTheRoomAndSixHours) {
    // The expiry is the given time plus six hours: 1700000000 + 21600 = 1700021600.
    EXPECT_EQ(domain::voiceRoomClaims("devkey", anna(), "c-7", 1700000000),
              R"({"iss":"devkey","sub":"u-42","name":"Anna \"A\" Müller","nbf":1700000000,"exp":1700021600,)"
              R"("video":{"room":"c-7","roomJoin":true,"canPublish":true,"canSubscribe":true}})");
    EXPECT_EQ(domain::VoiceTokens::kLifetimeSeconds, 21600);
}

TEST(VoiceTokens, SignedTokenMatchesAnIndependentlyMadeOne) {
    // Made with Python: header b'{"alg":"HS256","typ":"JWT"}' and the claims of the test above, each
    // base64.urlsafe_b64encode(...).rstrip(b"="), joined with "."; the signature is
    // hmac.new(b"geheimes-test-geheimnis", that text, hashlib.sha256).digest(), encoded the same way.
    const std::string expected =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
        "eyJpc3MiOiJkZXZrZXkiLCJzdWIiOiJ1LTQyIiwibmFtZSI6IkFubmEgXCJBXCIgTcO8bGxlciIsIm5iZiI6MTcwMDAwMDAwMCwi"
        "ZXhw"
        "IjoxNzAwMDIxNjAwLCJ2aWRlbyI6eyJyb29tIjoiYy03Iiwicm9vbUpvaW4iOnRydWUsImNhblB1Ymxpc2giOnRydWUsImNhblN1"
        "YnNj"
        "cmliZSI6dHJ1ZX19."
        "VS8uz0QznydjbKK0reTGQYtccAdKjQgYvsB4lIR-2hs";
    std::string claims = domain::voiceRoomClaims("devkey", anna(), "c-7", 1700000000);
    EXPECT_EQ(domain::signedJwt(claims, "geheimes-test-geheimnis"), expected);

    std::string otherSecret = domain::signedJwt(claims, "geheimes-test-geheimnis!");
    // Cutting at the last dot removes the signature. Header and claims must be equal for both
    // secrets, so the secret affects only the signature.
    EXPECT_EQ(otherSecret.substr(0, otherSecret.rfind('.')), expected.substr(0, expected.rfind('.')));
    EXPECT_NE(otherSecret, expected);
    EXPECT_EQ(otherSecret.find("geheimes"), std::string::npos);
}

TEST(VoiceTokens, ChannelIsFullWhenOthersFillEverySeat) {
    struct Case {
        int limit;
        int seatedOthers;
        bool full;
    };
    // A channel is full once the others reach the limit, and stays so when they exceed it, as with
    // 2 others on 1 seat. That can happen when an exempt user has joined.
    const std::vector<Case> cases = {
        {0, 0, false}, {0, 50, false},  // 0: no limit
        {1, 0, false}, {1, 1, true},   {1, 2, true}, {5, 4, false}, {5, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " seats, " + std::to_string(c.seatedOthers) + " others");
        EXPECT_EQ(domain::voiceChannelFull(c.limit, c.seatedOthers), c.full);
    }
}

TEST(VoiceTokens, TheScreenCompanionMayPublishButNotSubscribe) {
    // The subject gets the suffix -screen, so the companion has an identity of its own beside the
    // user in the same room, under the same display name.
    EXPECT_EQ(
        domain::screenIngressClaims("devkey", anna(), "c-7", 1700000000),
        R"({"iss":"devkey","sub":"u-42-screen","name":"Anna \"A\" Müller","nbf":1700000000,)"
        R"("exp":1700021600,"video":{"room":"c-7","roomJoin":true,"canPublish":true,"canSubscribe":false}})");
}

TEST(VoiceTokens, WhipEndpointFollowsTheVoiceServerAddress) {
    struct Case {
        std::string voiceUrl;
        std::string host;
        bool tls;
        std::string expected;
    };
    // A configured address decides alone: ws becomes http, wss becomes https, a trailing slash is
    // dropped, and host and tls flag are ignored. Otherwise the flag picks https with port 8443 or
    // http with port 7880, in place of the port in the host. For [::1]:8080 the port must be cut
    // after the bracket, not at the first colon. An empty host falls back to 127.0.0.1.
    const std::vector<Case> cases = {
        {"ws://127.0.0.1:7880", "ignored:8080", false, "http://127.0.0.1:7880/whip/v1"},
        {"wss://voice.example.org/", "", true, "https://voice.example.org/whip/v1"},
        {"https://voice.example.org:8443", "", false, "https://voice.example.org:8443/whip/v1"},
        // Without a configured address: the host the request reached, as the clients derive it.
        {"", "chat.example.org", true, "https://chat.example.org:8443/whip/v1"},
        {"", "127.0.0.1:8080", false, "http://127.0.0.1:7880/whip/v1"},
        {"", "[::1]:8080", false, "http://[::1]:7880/whip/v1"},
        {"", "", false, "http://127.0.0.1:7880/whip/v1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voiceUrl + " / " + c.host);
        EXPECT_EQ(domain::whipEndpoint(c.voiceUrl, {c.host, c.tls}), c.expected);
    }
}
