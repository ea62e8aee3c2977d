/*
 * Permits an address that is public or lies in an admitted range.
 */
#include "preview/AddressPolicy.hpp"

#include <algorithm>

namespace kestrun::preview {

bool AddressPolicy::permits(const IpAddress& address) const {
    if (!isNonPublicAddress(address) || isAdmitted(address)) return true;
    // A non-public address that embeds an IPv4 one also passes when an admitted range contains
    // that IPv4 address.
    auto v4 = embeddedIpv4(address);
    return v4 && isAdmitted(*v4);
}

bool AddressPolicy::isAdmitted(const IpAddress& address) const {
    return std::any_of(admitted_.begin(), admitted_.end(),
                       [&](const AddressRange& range) { return range.contains(address); });
}

}  // namespace kestrun::preview
