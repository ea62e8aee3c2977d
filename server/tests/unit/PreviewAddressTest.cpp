#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "api/RefusalStatus.hpp"
#include "preview/AddressPolicy.hpp"
#include "preview/IpAddress.hpp"
#include "preview/PreviewRefusals.hpp"
#include "preview/PreviewUrl.hpp"

using namespace kestrun::preview;

namespace {

IpAddress address(const char* text) {
    auto parsed = parseIpAddress(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(IpAddress{});
}

AddressPolicy admitting(std::initializer_list<const char*> ranges) {
    std::vector<AddressRange> parsed;
    for (const char* range : ranges) parsed.push_back(*parseAddressRange(range));
    return AddressPolicy(parsed);
}

}  // namespace

TEST(PreviewAddress, ClassifiesIpv4Addresses) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"0.0.0.0", true},         {"0.255.1.1", true},        {"10.0.0.1", true},
        {"10.255.255.255", true},  {"100.64.0.1", true},       {"100.127.255.254", true},
        {"100.63.255.255", false}, {"100.128.0.0", false},     {"127.0.0.1", true},
        {"127.255.0.9", true},     {"169.254.169.254", true},  {"172.15.255.255", false},
        {"172.16.0.1", true},      {"172.31.255.255", true},   {"172.32.0.0", false},
        {"192.0.0.8", true},       {"192.0.2.10", true},       {"192.168.1.1", true},
        {"192.169.0.1", false},    {"198.18.0.1", true},       {"198.19.255.255", true},
        {"198.20.0.0", false},     {"198.51.100.7", true},     {"203.0.113.9", true},
        {"224.0.0.1", true},       {"239.255.255.250", true},  {"240.0.0.1", true},
        {"255.255.255.255", true}, {"1.1.1.1", false},         {"8.8.8.8", false},
        {"93.184.216.34", false},  {"223.255.255.255", false},
    };
    for (const auto& [text, nonPublic] : cases)
        EXPECT_EQ(isNonPublicAddress(address(text)), nonPublic) << text;
}

TEST(PreviewAddress, ClassifiesIpv6AddressesAndEmbeddedIpv4) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"::", true},
        {"::1", true},
        {"fe80::1", true},
        {"febf:ffff::1", true},
        {"fec0::1", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"ff02::1", true},
        {"2001:db8::1", true},
        {"2001:2::1", true},
        {"100::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:7f00:1", true},
        {"::ffff:10.1.2.3", true},
        {"::ffff:169.254.169.254", true},
        {"::127.0.0.1", true},
        {"64:ff9b::a9fe:a9fe", true},
        {"64:ff9b:1::1", true},
        {"::ffff:8.8.8.8", false},
        {"64:ff9b::808:808", false},
        {"2606:4700:4700::1111", false},
        {"2a00:1450:4001:80b::200e", false},
    };
    for (const auto& [text, nonPublic] : cases)
        EXPECT_EQ(isNonPublicAddress(address(text)), nonPublic) << text;
}

TEST(PreviewAddress, ReadsEveryIpv4SpellingResolversAccept) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"127.0.1", "127.0.0.1"},
        {"2130706433", "127.0.0.1"},
        {"0x7f000001", "127.0.0.1"},
        {"0x7f.1", "127.0.0.1"},
        {"0177.0.0.1", "127.0.0.1"},
        {"0177.1", "127.0.0.1"},
        {"0X7F.0.0.0x1", "127.0.0.1"},
        {"10.0.0.1.", "10.0.0.1"},
        {"0", "0.0.0.0"},
        {"0x", "0.0.0.0"},
        {"167772161", "10.0.0.1"},
        {"0xa9.0xfe.0xa9.0xfe", "169.254.169.254"},
    };
    for (const auto& [host, expected] : cases) {
        auto parsed = parseLooseIpv4(host);
        ASSERT_TRUE(parsed) << host;
        EXPECT_EQ(*parsed, address(expected)) << host;
    }
    for (const char* name : {"example.org", "127.0.0.1.example", "1.2.3.4.5", "256.1.1.1", "4294967296",
                             "09.1.1.1", "1..1", "", "0x1g.1"}) {
        EXPECT_FALSE(parseLooseIpv4(name)) << name;
    }
}

TEST(PreviewAddress, ReadsOnlyTheWholeTextAsAnAddress) {
    using namespace std::string_view_literals;
    // A zero byte ends the text for the C parser underneath; what follows it must not be ignored.
    for (std::string_view text :
         {"::fff\0\0\0\0f:11.0.0.1"sv, "127.0.0.1\0"sv, "10.0.0.1\0.example"sv, "\0::1"sv}) {
        EXPECT_FALSE(parseIpAddress(text)) << text.substr(0, text.find('\0'));
        EXPECT_FALSE(parseAddressRange(text)) << text.substr(0, text.find('\0'));
    }
    EXPECT_FALSE(parseAddressRange("10.0.0.0\0/8"sv));
}

TEST(PreviewAddress, ReadsAddressesOfSockets) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(addressOf(reinterpret_cast<sockaddr*>(&v4)), address("127.0.0.1"));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    std::memcpy(&v6.sin6_addr, address("::ffff:10.0.0.1").bytes.data(), 16);
    EXPECT_EQ(addressOf(reinterpret_cast<sockaddr*>(&v6)), address("::ffff:10.0.0.1"));
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_FALSE(addressOf(&other));
}

TEST(PreviewAddress, RangesAndAdmittedRanges) {
    EXPECT_TRUE(parseAddressRange("10.0.0.0/8")->contains(address("10.200.0.1")));
    EXPECT_FALSE(parseAddressRange("10.0.0.0/8")->contains(address("11.0.0.1")));
    EXPECT_TRUE(parseAddressRange("172.16.0.0/12")->contains(address("172.31.0.1")));
    EXPECT_FALSE(parseAddressRange("172.16.0.0/12")->contains(address("172.32.0.1")));
    EXPECT_TRUE(parseAddressRange("192.168.1.5")->contains(address("192.168.1.5")));
    EXPECT_FALSE(parseAddressRange("192.168.1.5")->contains(address("192.168.1.6")));
    EXPECT_FALSE(parseAddressRange("0.0.0.0/0")->contains(address("::1")));  // families never mix
    for (const char* bad :
         {"10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0/8", "localhost/8", "10.0.0.0/8x", ""}) {
        EXPECT_FALSE(parseAddressRange(bad)) << bad;
    }

    AddressPolicy strict;
    EXPECT_FALSE(strict.permits(address("127.0.0.1")));
    EXPECT_TRUE(strict.permits(address("8.8.8.8")));
    AddressPolicy loopback = admitting({"127.0.0.0/8"});
    EXPECT_TRUE(loopback.permits(address("127.0.0.1")));
    EXPECT_TRUE(loopback.permits(address("::ffff:127.0.0.1")));
    EXPECT_FALSE(loopback.permits(address("10.0.0.1")));
    EXPECT_FALSE(loopback.permits(address("::1")));
    EXPECT_FALSE(loopback.permits(address("169.254.169.254")));
}

TEST(PreviewUrl, AcceptsWebAddressesInNormalForm) {
    AddressPolicy policy;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"https://example.org/page?x=1", "https://example.org/page?x=1"},
        {"HTTP://Example.ORG/Pfad#abschnitt", "http://example.org/Pfad"},
        {"http://example.org:8081/", "http://example.org:8081/"},
        {"https://93.184.216.34/", "https://93.184.216.34/"},
        {"https://[2606:4700:4700::1111]/", "https://[2606:4700:4700::1111]/"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(acceptPreviewUrl(input, policy), expected) << input;
    EXPECT_EQ(acceptPreviewUrl("http://127.0.0.1:9/", admitting({"127.0.0.0/8"})), "http://127.0.0.1:9/");
}

TEST(PreviewUrl, RefusesWithTheReason) {
    AddressPolicy policy;
    const std::vector<std::pair<std::string, int>> cases = {
        {"http://127.0.0.1:8080/", 403},
        {"http://10.0.0.1/", 403},
        {"http://169.254.169.254/latest/meta-data/", 403},
        {"http://[::1]:8080/", 403},
        {"http://[::ffff:127.0.0.1]/", 403},
        {"http://[fd00::1]/", 403},
        {"http://127.1/", 403},
        {"http://2130706433/", 403},
        {"http://0x7f.1/", 403},
        {"http://0177.0.0.1/", 403},
        {"http://0/", 403},
        {"http://%31%32%37.0.0.1/", 403},
        {"file:///etc/passwd", 400},
        {"ftp://example.org/", 400},
        {"gopher://example.org/", 400},
        {"javascript:alert(1)", 400},
        {"//example.org/", 400},
        {"example.org", 400},
        {"http://", 400},
        {"http:///pfad", 400},
        {"http://exa mple.org/", 400},
        {"http://example.org:0/", 400},
        {"http://example.org:65536/", 400},
        {"http://[v1.abc]/", 400},
        {"http://user:geheim@example.org/", 400},
        {"http://user@example.org/", 400},
        {"https://example.org/" + std::string(2100, 'a'), 400},
    };
    for (const auto& [input, status] : cases) {
        try {
            acceptPreviewUrl(input, policy);
            ADD_FAILURE() << "accepted " << input;
        } catch (const kestrun::domain::Refusal& failure) {
            EXPECT_EQ(kestrun::api::httpStatusOf(failure.kind()), status) << input;
        }
    }
}
