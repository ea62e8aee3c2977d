/*
 * Converts text and socket addresses into IpAddress bytes and tests them against CIDR ranges.
 * Range text goes through parseAddressRange, which relies on parseIpAddress for the base, and the
 * built-in tables are made the same way through parseRanges. isNonPublicAddress walks one table,
 * then uses embeddedIpv4 and a second pass to judge an IPv4 address carried inside an IPv6 one.
 * The two tables are built on first use and read afterwards; nothing else is kept between calls.
 */
#include "preview/IpAddress.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace kestrun::preview {
namespace {

bool prefixMatches(const IpAddress& address, const IpAddress& base, unsigned prefix) {
    if (address.v6 != base.v6) return false;
    unsigned fullBytes = prefix / 8;
    if (std::memcmp(address.bytes.data(), base.bytes.data(), fullBytes) != 0) return false;
    unsigned restBits = prefix % 8;
    // For a prefix of 128, fullBytes is 16, so the masked comparison below would index past the
    // end of the array.
    if (restBits == 0) return true;
    auto mask = static_cast<std::uint8_t>(0xFF << (8 - restBits));
    return (address.bytes[fullBytes] & mask) == (base.bytes[fullBytes] & mask);
}

// Dereferences each result without a check, so the texts passed in must all be valid ranges.
std::vector<AddressRange> parseRanges(std::initializer_list<const char*> texts) {
    std::vector<AddressRange> ranges;
    for (const char* text : texts) ranges.push_back(*parseAddressRange(text));
    return ranges;
}

// Not globally reachable, or not meant to be fetched from: the special-purpose registries of both families.
const std::vector<AddressRange>& nonPublicRanges() {
    static const std::vector<AddressRange> ranges = parseRanges({
        "0.0.0.0/8",     "10.0.0.0/8",      "100.64.0.0/10",  "127.0.0.0/8",    "169.254.0.0/16",
        "172.16.0.0/12", "192.0.0.0/24",    "192.0.2.0/24",   "192.88.99.0/24", "192.168.0.0/16",
        "198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4",    "240.0.0.0/4",
        "::/128",        "::1/128",         "64:ff9b:1::/48", "100::/64",       "2001:2::/48",
        "2001:db8::/32", "3fff::/20",       "fc00::/7",       "fe80::/10",      "fec0::/10",
        "ff00::/8",
    });
    return ranges;
}

// The prefix picks the radix, and a lone "0" stays decimal because both prefixes need two
// characters. "010" gives 8, "08" fails on a digit outside its radix, and "0x" with no digits
// gives 0.
std::optional<std::uint64_t> parseNumberPart(std::string_view part) {
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    } else if (part.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char ch : part) {
        unsigned digit = 0;
        if (ch >= '0' && ch <= '9') {
            digit = static_cast<unsigned>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            digit = static_cast<unsigned>(ch - 'a' + 10);
        } else if (ch >= 'A' && ch <= 'F') {
            digit = static_cast<unsigned>(ch - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
        // Checking after each digit keeps the value within 32 bits before the next multiplication,
        // so a long run of digits cannot overflow the 64-bit total.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    // inet_pton reads up to the first zero byte, so "::1\0junk" would pass as "::1".
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string copy(text);
    IpAddress address;
    // IPv4 is tried while v6 still has its default of false; the flag is set before the second
    // attempt.
    if (inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) return address;
    address.v6 = true;
    if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) return address;
    return std::nullopt;
}

// Leading parts fill one byte each from the top, and the last part fills all the bytes that
// remain. "127.1" becomes 127 << 24 plus 1, which is 127.0.0.1. One trailing dot is ignored.
std::optional<IpAddress> parseLooseIpv4(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    std::vector<std::uint64_t> parts;
    while (true) {
        auto dot = host.find('.');
        auto number = parseNumberPart(host.substr(0, dot));
        // An empty part fails to parse, so an empty host or "1..2" ends here, and parts holds at
        // least one number once the loop breaks.
        if (!number || parts.size() == 4) return std::nullopt;
        parts.push_back(*number);
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] > 255) return std::nullopt;
        value |= parts[i] << (8 * (3 - i));
    }
    std::uint64_t last = parts.back();
    // The last part may use the bytes the others left: below 2^32 when alone, below 2^24 after one
    // part, below 2^8 after three.
    if (last >= (1ull << (8 * (5 - parts.size())))) return std::nullopt;
    value |= last;
    IpAddress address;
    for (int i = 0; i < 4; ++i) address.bytes[static_cast<std::size_t>(i)] = (value >> (8 * (3 - i))) & 0xFF;
    return address;
}

std::optional<IpAddress> addressOf(const sockaddr* address) {
    IpAddress result;
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        // Copying into a local structure avoids reading through a pointer of another type; the
        // caller's storage must hold the full structure of its family.
        std::memcpy(&in, address, sizeof in);
        std::memcpy(result.bytes.data(), &in.sin_addr, 4);
        return result;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        result.v6 = true;
        std::memcpy(result.bytes.data(), &in6.sin6_addr, 16);
        return result;
    }
    return std::nullopt;
}

std::optional<IpAddress> embeddedIpv4(const IpAddress& address) {
    static const std::vector<AddressRange> carriers = parseRanges({"::ffff:0:0/96", "::/96", "64:ff9b::/96"});
    for (const auto& carrier : carriers) {
        if (!carrier.contains(address)) continue;
        IpAddress v4;
        // All three carrier prefixes are 96 bits long, so the IPv4 address is in bytes 12 to 15.
        std::memcpy(v4.bytes.data(), address.bytes.data() + 12, 4);
        return v4;
    }
    return std::nullopt;
}

bool isNonPublicAddress(const IpAddress& address) {
    for (const auto& range : nonPublicRanges()) {
        if (range.contains(address)) return true;
    }
    auto v4 = embeddedIpv4(address);
    return v4 && isNonPublicAddress(*v4);
}

bool AddressRange::contains(const IpAddress& address) const { return prefixMatches(address, base, prefix); }

std::optional<AddressRange> parseAddressRange(std::string_view text) {
    auto slash = text.find('/');
    auto base = parseIpAddress(text.substr(0, slash));
    if (!base) return std::nullopt;
    unsigned bits = static_cast<unsigned>(base->size() * 8);
    AddressRange range{*base, bits};
    if (slash == std::string_view::npos) return range;
    std::string_view prefix = text.substr(slash + 1);
    if (prefix.empty() || prefix.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char ch : prefix) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    // A prefix longer than the family's width, 32 or 128, would make prefixMatches read beyond the
    // address bytes.
    if (value > bits) return std::nullopt;
    range.prefix = value;
    return range;
}

}  // namespace kestrun::preview
