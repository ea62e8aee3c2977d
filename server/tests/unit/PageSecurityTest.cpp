/*
 * Checks the content security policy built for a page from the request's host and the configured
 * addresses. The helper directive() cuts a single directive out of the policy text, so tests can
 * compare it without fixing the rest. The last test covers originOf(), which reduces an address to
 * scheme, host and port.
 */
#include <gtest/gtest.h>

#include "api/PageSecurity.hpp"

using kestrun::api::originOf;
using kestrun::api::PageSecurity;

namespace {

// Returns the directive with its name but without the semicolon, or an empty string if it is
// missing. The first hit counts, so the name must not be the ending of an earlier directive's
// name.
std::string directive(const std::string& policy, const std::string& name) {
    std::size_t at = policy.find(name + " ");
    if (at == std::string::npos) return {};
    std::size_t end = policy.find(';', at);
    return policy.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST(PageSecurity, ConnectsToTheGatewayAndTheVoiceServerOfThePagesHost) {
    PageSecurity security({}, "");
    // The gateway sources keep the page's port 8080, while the voice server sources replace it
    // with 7880 and 8443.
    std::string connect = directive(security.policyFor("chat.example.org:8080"), "connect-src");
    EXPECT_EQ(connect,
              "connect-src 'self' ws://chat.example.org:8080 wss://chat.example.org:8080 "
              "ws://chat.example.org:7880 "
              "http://chat.example.org:7880 wss://chat.example.org:8443 https://chat.example.org:8443");
    // The colons inside the brackets of an IPv6 host must not be taken for the start of the port.
    EXPECT_NE(directive(security.policyFor("[::1]:8080"), "connect-src").find("ws://[::1]:7880"),
              std::string::npos);
}

TEST(PageSecurity, AddsWhatTheBuildAndTheSettingsName) {
    PageSecurity security(
        {"https://gifs.example.net", "wss://voice.example.org:8443", "javascript:alert(1)", "/api"},
        "wss://media.example.org");
    std::string policy = security.policyFor("chat.example.org");
    std::string connect = directive(policy, "connect-src");
    // An https address also allows wss on the same host and the other way round, so one setting
    // covers requests and sockets.
    for (const char* source :
         {"wss://media.example.org", "https://media.example.org", "https://gifs.example.net",
          "wss://gifs.example.net", "wss://voice.example.org:8443"}) {
        EXPECT_NE(connect.find(source), std::string::npos) << source;
    }
    EXPECT_EQ(connect.find("javascript"), std::string::npos);
    // Only the https entry from the list reaches media-src; the socket addresses do not.
    EXPECT_EQ(directive(policy, "media-src"), "media-src 'self' data: blob: https://gifs.example.net");
    EXPECT_EQ(directive(policy, "script-src"), "script-src 'self'");
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
}

TEST(PageSecurity, AHostHeaderCannotWriteIntoThePolicy) {
    PageSecurity security({}, "");
    // A host that is empty, too long or contains characters such as spaces, quotes or semicolons
    // adds no sources at all, which leaves just 'self'.
    for (const std::string& host :
         std::vector<std::string>{"evil.example; script-src *", "a b", "x'y", std::string(300, 'a'), ""}) {
        std::string policy = security.policyFor(host);
        EXPECT_EQ(directive(policy, "connect-src"), "connect-src 'self'") << host;
        EXPECT_EQ(directive(policy, "script-src"), "script-src 'self'") << host;
    }
}

TEST(PageSecurity, OriginsOfAddresses) {
    // The scheme is lowercased but the host keeps its spelling, and path and query are dropped.
    // Other schemes and relative paths have no usable origin and give an empty string.
    EXPECT_EQ(originOf("https://Gifs.example.net/v2/search?q=1"), "https://Gifs.example.net");
    EXPECT_EQ(originOf("WSS://voice.example.org:8443/rtc"), "wss://voice.example.org:8443");
    EXPECT_EQ(originOf("ftp://files.example.org"), "");
    EXPECT_EQ(originOf("/api"), "");
    // Sign-in details in front of the host must not end up in the policy.
    EXPECT_EQ(originOf("https://user:pw@example.org"), "https://example.org");
}
