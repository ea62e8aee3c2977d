// An address as a setting, a URL host or a preview URL writes it: parsed strictly and loosely, as a range,
// classified, and checked by the preview address policy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domain/Refusal.hpp"
#include "preview/AddressPolicy.hpp"
#include "preview/PreviewUrl.hpp"

using namespace kestrun;
using namespace kestrun::preview;

namespace {

void classify(const IpAddress& address, const AddressPolicy& policy) {
    bool nonPublic = isNonPublicAddress(address);
    if (!nonPublic && !policy.permits(address)) abort();  // a public address is always permitted
    if (auto v4 = embeddedIpv4(address); v4 && v4->v6) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const AddressPolicy closed;
    static const AddressPolicy lan({*parseAddressRange("192.168.0.0/16"), *parseAddressRange("fd00::/8")});

    if (auto address = parseIpAddress(text)) {
        if (text.find('\0') != std::string_view::npos) abort();  // only the exact text form is an address
        classify(*address, closed);
        classify(*address, lan);
        // The strict form is what settings hold: every such address is a range of one that holds itself.
        auto range = parseAddressRange(text);
        if (!range || !range->contains(*address)) abort();
    }
    if (auto address = parseLooseIpv4(text)) {
        if (address->v6) abort();
        classify(*address, closed);
    }
    if (auto range = parseAddressRange(text)) {
        if (range->prefix > range->base.size() * 8) abort();
        range->contains(range->base);
    }
    for (const std::string& url : {"http://" + std::string(text) + "/", std::string(text)}) {
        try {
            acceptPreviewUrl(url, closed);
        } catch (const domain::Refusal&) {
        }
    }
    return 0;
}
