/*
 * Decides whether an address may be fetched and brings it to one spelling. acceptPreviewUrl goes
 * from cheap checks on the text to the host policy and throws at the first failure; hostOf expects
 * the string it returned.
 */
#include "preview/PreviewUrl.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "preview/PreviewRefusals.hpp"

namespace kestrun::preview {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;

// Takes digits only. The five-digit limit keeps value at 99999 or less, so it cannot overflow
// before the range check: 65535 passes, 65536 and 0 do not.
bool isValidPort(std::string_view port) {
    if (port.empty()) return true;  // "http://host:/" means the default port
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char ch : port) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    return value >= 1 && value <= 65535;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

}  // namespace

std::string acceptPreviewUrl(std::string_view text, const AddressPolicy& policy) {
    if (text.size() > kMaxUrlLength) throw failure::badUrl();
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed) throw failure::badUrl();
    boost::urls::url url = *parsed;
    std::string scheme = lowerCase(url.scheme());
    if (scheme != "http" && scheme != "https") throw failure::badUrl();
    if (!url.has_authority() || url.encoded_host().empty()) throw failure::badUrl();
    if (url.has_userinfo()) throw failure::credentialsInUrl();
    if (!isValidPort(url.port())) throw failure::badUrl();

    std::optional<IpAddress> literal;
    switch (url.host_type()) {
        case boost::urls::host_type::ipv4:
        case boost::urls::host_type::ipv6:
            literal = parseIpAddress(url.host_address());
            break;
        // A host parsed as a name may still be a loosely written IPv4 address, so it is tried as
        // one; when that gives nothing, the policy is skipped.
        case boost::urls::host_type::name:
            literal = parseLooseIpv4(url.host_address());
            break;
        default:
            throw failure::badUrl();
    }
    if (literal && !policy.permits(*literal)) throw failure::refusedAddress();

    url.remove_fragment();
    url.normalize();
    return std::string(url.buffer());
}

// Answers an empty string when the text does not parse.
std::string hostOf(std::string_view acceptedUrl) {
    auto parsed = boost::urls::parse_uri(acceptedUrl);
    return parsed ? std::string(parsed->host_address()) : std::string();
}

}  // namespace kestrun::preview
