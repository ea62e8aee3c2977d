/*
 * Builds the security headers for the web client's page. The constructor reduces the configured
 * addresses to origins and sorts them into connection and media sources; policyFor then combines
 * these with addresses derived from the request's host. Text from outside enters the policy only
 * after originOf or plainHost has accepted it. buildOriginsOf reads the raw list meant for the
 * constructor, so it has to run first.
 */
#include "api/PageSecurity.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>
#include <fstream>
#include <sstream>

namespace kestrun::api {
namespace {

const char* const kPlayerFrames = "https://www.youtube-nocookie.com https://open.spotify.com";
// policyFor uses this port for ws and http, and the next one for wss and https.
constexpr int kVoiceLocalPort = 7880;
constexpr int kVoiceTlsPort = 8443;

// The same place under the other protocol family: a WebSocket server also answers plain HTTP there.
std::string counterpartOf(const std::string& origin) {
    for (auto [from, to] : {std::pair{"wss://", "https://"}, std::pair{"ws://", "http://"},
                            std::pair{"https://", "wss://"}, std::pair{"http://", "ws://"}}) {
        if (origin.rfind(from, 0) == 0) return to + origin.substr(std::string(from).size());
    }
    return {};
}

// Skips empty and already listed entries, so it can be called again with either half of a pair
// without growing the list.
void addWithCounterpart(std::vector<std::string>& sources, const std::string& origin) {
    for (const std::string& source : {origin, counterpartOf(origin)}) {
        if (!source.empty() && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }
}

// A Host header as it may appear in a policy: a name, an IPv4 address or a bracketed IPv6 address, with an
// optional port; anything else yields nothing.
bool plainHost(const std::string& host) {
    // A space or ";" in the host would start a new source or directive in the policy, so only
    // these characters pass. Refusing an empty host also matters to hostnameOf, which reads the
    // first character.
    return !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
    });
}

// The host name without its port; IPv6 addresses keep their brackets.
std::string hostnameOf(const std::string& host) {
    // "[::1]:8080" gives "[::1]"; cutting at the first colon would break the address apart.
    if (host.front() == '[') return host.substr(0, host.find(']') + 1);
    return host.substr(0, host.find(':'));
}

// Every source gets a leading space, so the result can follow a directive directly and an empty
// list adds nothing.
std::string joined(const std::vector<std::string>& sources) {
    std::string text;
    for (const auto& source : sources) text += " " + source;
    return text;
}

}  // namespace

std::string originOf(const std::string& url) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || parsed->host().empty()) return {};
    std::string scheme(parsed->scheme());
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss") return {};
    std::string origin = scheme + "://" + std::string(parsed->encoded_host_and_port());
    return plainHost(std::string(parsed->encoded_host_and_port())) ? origin : std::string{};
}

PageSecurity::PageSecurity(std::vector<std::string> buildOrigins, const std::string& voiceUrl) {
    if (std::string voice = originOf(voiceUrl); !voice.empty()) addWithCounterpart(connectSources_, voice);
    for (const auto& url : buildOrigins) {
        std::string origin = originOf(url);
        // An unusable entry is skipped and the rest still count.
        if (origin.empty()) continue;
        addWithCounterpart(connectSources_, origin);
        // The prefix covers http and https; ws and wss origins serve connections only and stay out
        // of the media sources.
        if (origin.rfind("http", 0) == 0 &&
            std::find(mediaSources_.begin(), mediaSources_.end(), origin) == mediaSources_.end())
            mediaSources_.push_back(origin);
    }
}

std::vector<std::string> PageSecurity::buildOriginsOf(const std::filesystem::path& webRoot) {
    std::ifstream in(webRoot / kSourcesFile);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    // With an error code, parse reports malformed JSON here instead of throwing, and the list
    // stays empty.
    boost::system::error_code error;
    boost::json::value sources = boost::json::parse(text.str(), error);
    std::vector<std::string> origins;
    if (error || !sources.is_object() || !sources.as_object().contains("origins")) return origins;
    const boost::json::value& list = sources.as_object().at("origins");
    if (!list.is_array()) return origins;
    for (const auto& entry : list.as_array()) {
        if (entry.is_string()) origins.emplace_back(entry.as_string());
    }
    return origins;
}

// For the host "localhost:5173" this adds ws and wss on port 5173, ws and http on 7880, and wss
// and https on 8443. A host that fails plainHost adds nothing, leaving 'self' and the configured
// sources.
std::string PageSecurity::policyFor(const std::string& host) const {
    std::vector<std::string> connect = {"'self'"};
    if (plainHost(host)) {
        // The gateway on the page's own host, and the voice server where the client looks for it by default.
        connect.push_back("ws://" + host);
        connect.push_back("wss://" + host);
        std::string name = hostnameOf(host);
        addWithCounterpart(connect, "ws://" + name + ":" + std::to_string(kVoiceLocalPort));
        addWithCounterpart(connect, "wss://" + name + ":" + std::to_string(kVoiceTlsPort));
    }
    for (const auto& source : connectSources_) addWithCounterpart(connect, source);
    return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob: https: "
           "http:; "
           "media-src 'self' data: blob:" +
           joined(mediaSources_) + "; font-src 'self' data:; connect-src" + joined(connect) + "; frame-src " +
           kPlayerFrames +
           "; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'self'; "
           "frame-ancestors 'none'";
}

// The headers are appended, so call this once per response. X-Frame-Options repeats
// frame-ancestors 'none' for browsers that know only the older header.
void PageSecurity::addHeaders(http::Response& page, const std::string& host) const {
    page.headers.emplace_back("Content-Security-Policy", policyFor(host));
    page.headers.emplace_back("X-Frame-Options", "DENY");
    page.headers.emplace_back("Referrer-Policy", "no-referrer");
}

}  // namespace kestrun::api
