/*
 * Checks how the client's address is found from the connection's peer and the forwarded header. An
 * address list given to behind() says which proxies are trusted, and tables of cases then run
 * through of() and fromTrustedProxy(). The header counts only when the peer itself is trusted; it
 * is then read from right to left.
 */
#include <gtest/gtest.h>

#include "api/ClientAddress.hpp"

using kestrun::api::ClientAddress;

namespace {

// Each string must be an address or range that parses, because the result is dereferenced
// unchecked.
ClientAddress behind(std::initializer_list<const char*> proxies) {
    std::vector<kestrun::preview::AddressRange> ranges;
    for (const char* proxy : proxies) ranges.push_back(*kestrun::preview::parseAddressRange(proxy));
    return ClientAddress(std::move(ranges));
}

}  // namespace

TEST(ClientAddress, TakesTheRightmostForwardedEntryThatIsNoTrustedProxy) {
    ClientAddress address = behind({"127.0.0.1", "10.0.0.0/8", "fd00::/8"});
    struct Case {
        const char* name;
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"untrusted peer, no header", "203.0.113.9", "", "203.0.113.9"},
        {"untrusted peer spoofs the header", "203.0.113.9", "198.51.100.1", "203.0.113.9"},
        {"trusted peer without a header", "127.0.0.1", "", "127.0.0.1"},
        {"trusted peer names the client", "127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"client's own entries on the left prove nothing", "127.0.0.1", "1.2.3.4, 198.51.100.7",
         "198.51.100.7"},
        {"chain of trusted proxies", "10.0.0.2", "198.51.100.7, 10.1.1.1,10.0.0.9", "198.51.100.7"},
        {"untrusted hop in the chain stops the walk", "10.0.0.2", "198.51.100.7, 203.0.113.50, 10.0.0.9",
         "203.0.113.50"},
        {"every entry is a trusted proxy", "10.0.0.2", "10.9.9.9, 10.0.0.3", "10.9.9.9"},
        {"IPv6 client", "127.0.0.1", "2001:db8::1", "2001:db8::1"},
        {"IPv6 spelled long is given short", "127.0.0.1", "2001:0db8:0000::0001", "2001:db8::1"},
        {"IPv6 proxy", "fd00::5", "2001:db8::42", "2001:db8::42"},
        {"IPv4-mapped peer is trusted as IPv4", "::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"IPv4-mapped client is given as IPv4", "127.0.0.1", "::ffff:198.51.100.7", "198.51.100.7"},
        {"untrusted IPv4-mapped peer", "::ffff:203.0.113.9", "198.51.100.7", "203.0.113.9"},
        {"entries with ports and brackets", "127.0.0.1", "198.51.100.7:4711, [2001:db8::9]:443",
         "2001:db8::9"},
        {"garbage from a trusted proxy names the last known hop", "10.0.0.2", "198.51.100.7, unknown",
         "10.0.0.2"},
        {"empty entries are skipped", "127.0.0.1", "198.51.100.7, ,", "198.51.100.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(address.of(c.peer, c.forwardedFor), c.client);
    }
}

TEST(ClientAddress, WithoutTrustedProxiesTheHeaderIsIgnored) {
    ClientAddress address = behind({});
    EXPECT_EQ(address.of("127.0.0.1", "198.51.100.7"), "127.0.0.1");
    // The mapped form is turned into plain IPv4 even when no proxy is configured.
    EXPECT_EQ(address.of("::ffff:127.0.0.1", ""), "127.0.0.1");
    EXPECT_EQ(address.of("::1", "198.51.100.7"), "::1");
}

TEST(ClientAddress, TellsTrustedProxiesByThePeerAlone) {
    ClientAddress address = behind({"127.0.0.1", "10.0.0.0/8"});
    struct Case {
        const char* peer;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", true},  {"::ffff:127.0.0.1", true}, {"10.200.1.1", true},
        {"127.0.0.2", false}, {"203.0.113.9", false},     {"", false},
        {"kein-peer", false},
    };
    for (const auto& c : cases) EXPECT_EQ(address.fromTrustedProxy(c.peer), c.trusted) << c.peer;
    EXPECT_FALSE(behind({}).fromTrustedProxy("127.0.0.1"));
}
