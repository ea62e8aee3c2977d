#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace kestrun::preview {

// An IPv4 or IPv6 address as bytes in network order.
struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // IPv4 uses the first four

    std::size_t size() const { return v6 ? 16 : 4; }
    bool operator==(const IpAddress&) const = default;
};

// Exactly the dotted-quad or RFC 4291 text form ("127.0.0.1", "::ffff:10.0.0.1"), as in settings.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// A URL host that is an IPv4 address in any of the spellings resolvers accept: one to four parts, each
// decimal, octal with a leading "0" or hexadecimal with "0x" ("127.1", "2130706433", "0x7f.1", "0177.0.0.1").
std::optional<IpAddress> parseLooseIpv4(std::string_view host);

// The address of a socket address of family AF_INET or AF_INET6; nullopt for any other family.
std::optional<IpAddress> addressOf(const sockaddr* address);

// The IPv4 address carried by an IPv4-mapped (::ffff:a.b.c.d), IPv4-compatible (::a.b.c.d) or NAT64
// (64:ff9b::a.b.c.d) IPv6 address; nullopt for other addresses.
std::optional<IpAddress> embeddedIpv4(const IpAddress& address);

// True for addresses a server must never fetch from on a user's behalf: loopback, private, link-local,
// shared (CGNAT), "this network", multicast, broadcast, reserved, unique-local, documentation and
// benchmarking ranges, and IPv6 forms that carry such an IPv4 address.
bool isNonPublicAddress(const IpAddress& address);

// An address range written "base/prefix" ("10.0.0.0/8", "fd00::/8"); a plain address is a range of one.
struct AddressRange {
    IpAddress base;
    unsigned prefix = 0;

    bool contains(const IpAddress& address) const;
};
std::optional<AddressRange> parseAddressRange(std::string_view text);

}  // namespace kestrun::preview
