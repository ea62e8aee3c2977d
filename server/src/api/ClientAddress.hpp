#pragma once

#include <string>
#include <vector>

#include "preview/IpAddress.hpp"

namespace kestrun::api {

// The address a request comes from, as sign-in limits and log lines use it. From a trusted reverse proxy it
// is the rightmost X-Forwarded-For entry that is not itself a trusted proxy: entries further left were
// written by the client and prove nothing. From any other peer it is the peer's address, whatever the
// header says. Addresses are given in one spelling, an IPv4-mapped IPv6 address as its IPv4 address.
class ClientAddress {
  public:
    explicit ClientAddress(std::vector<preview::AddressRange> trustedProxies);

    // `peer` is the socket's remote address, `forwardedFor` the X-Forwarded-For entries separated by commas
    // (several header lines joined).
    std::string of(const std::string& peer, const std::string& forwardedFor) const;
    // Whether `peer` is a trusted proxy, whose connections carry the requests of many clients.
    bool fromTrustedProxy(const std::string& peer) const;

  private:
    bool trusted(const preview::IpAddress& address) const;

    std::vector<preview::AddressRange> trustedProxies_;
};

}  // namespace kestrun::api
