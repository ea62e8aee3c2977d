#include "api/ClientAddress.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace kestrun::api {
namespace {

// "::ffff:a.b.c.d" is the IPv4 address a.b.c.d that reached an IPv6 socket.
preview::IpAddress unmapped(const preview::IpAddress& address) {
    static constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (!address.v6 || !std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), address.bytes.begin()))
        return address;
    preview::IpAddress v4;
    std::copy(address.bytes.begin() + 12, address.bytes.end(), v4.bytes.begin());
    return v4;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One entry as proxies write it: an address, "[v6]" or "[v6]:port", or "a.b.c.d:port".
std::optional<preview::IpAddress> entryAddress(std::string_view entry) {
    entry = trimmed(entry);
    if (entry.starts_with('[')) {
        auto close = entry.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        entry = entry.substr(1, close - 1);
    } else if (auto colon = entry.find(':'); colon != std::string_view::npos && entry.rfind(':') == colon) {
        entry = entry.substr(0, colon);
    }
    auto address = preview::parseIpAddress(entry);
    if (!address) return std::nullopt;
    return unmapped(*address);
}

std::string spelled(const preview::IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
    return text;
}

}  // namespace

ClientAddress::ClientAddress(std::vector<preview::AddressRange> trustedProxies)
    : trustedProxies_(std::move(trustedProxies)) {}

bool ClientAddress::trusted(const preview::IpAddress& address) const {
    return std::any_of(trustedProxies_.begin(), trustedProxies_.end(),
                       [&](const preview::AddressRange& range) { return range.contains(address); });
}

bool ClientAddress::fromTrustedProxy(const std::string& peer) const {
    auto peerAddress = entryAddress(peer);
    return peerAddress && trusted(*peerAddress);
}

std::string ClientAddress::of(const std::string& peer, const std::string& forwardedFor) const {
    auto peerAddress = entryAddress(peer);
    if (!peerAddress) return peer;
    if (!trusted(*peerAddress)) return spelled(*peerAddress);
    // From the right: each trusted proxy names who it heard from, until someone is not a trusted proxy.
    preview::IpAddress client = *peerAddress;
    std::string_view rest = forwardedFor;
    while (!trimmed(rest).empty()) {
        auto comma = rest.rfind(',');
        std::string_view entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
        if (trimmed(entry).empty()) continue;
        auto address = entryAddress(entry);
        // What a trusted proxy passed on unreadably names nobody; the last hop known stays the answer.
        if (!address) break;
        client = *address;
        if (!trusted(client)) break;
    }
    return spelled(client);
}

}  // namespace kestrun::api
