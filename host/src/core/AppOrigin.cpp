/*
 * Answers requests for the app's origin out of the embedded files and builds the content security
 * policy that goes with each answer. buildOriginsOf reads the addresses an embedded build names,
 * appPagePolicy turns such a list into policy text, answerAppRequest puts the policy it is given
 * on every response, and fulfilment turns a response into protocol parameters. originOfUrl decides
 * for both sides what counts as an origin. The functions share no state.
 */
#include "core/AppOrigin.hpp"

#include <sodium.h>

#include <algorithm>
#include <boost/json.hpp>

namespace kestrun::host {

namespace json = boost::json;

namespace {

const char* const kPlayerFrames = "https://www.youtube-nocookie.com https://open.spotify.com";

// The same place under the other protocol family: a WebSocket server also answers plain HTTP there.
std::string counterpartOf(const std::string& origin) {
    for (auto [from, to] : {std::pair{"wss://", "https://"}, std::pair{"ws://", "http://"},
                            std::pair{"https://", "wss://"}, std::pair{"http://", "ws://"}}) {
        if (origin.starts_with(from)) return to + origin.substr(std::string_view(from).size());
    }
    return {};
}

void addOnce(std::vector<std::string>& list, const std::string& entry) {
    if (!entry.empty() && std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

// Every entry brings its own leading space, so the result can follow a directive directly and an
// empty list adds nothing.
std::string joined(const std::vector<std::string>& sources) {
    std::string text;
    for (const auto& source : sources) text += " " + source;
    return text;
}

// The authority ends up inside the policy text, where a space would start a new source and a
// semicolon a new directive; neither passes here. Brackets and colons admit IPv6 addresses and
// ports.
bool plainAuthority(std::string_view authority) {
    return !authority.empty() && authority.size() <= 255 &&
           std::all_of(authority.begin(), authority.end(), [](unsigned char ch) {
               return std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
           });
}

std::string base64(const std::string& bytes) {
    // The length sodium reports includes the terminating NUL: three bytes give 5, four characters
    // and the NUL.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace

std::string originOfUrl(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, url.find(':')))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view scheme : {"http", "https", "ws", "wss"}) {
        if (lower != scheme || !url.substr(scheme.size()).starts_with("://")) continue;
        std::string_view rest = url.substr(scheme.size() + 3);
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        if (!plainAuthority(authority) || authority.find('@') != std::string_view::npos) return {};
        return std::string(scheme) + "://" + std::string(authority);
    }
    return {};
}

// The comparison is exact, so the same host with an explicit port is a different origin here.
bool onAppOrigin(std::string_view url) { return originOfUrl(url) == kAppOrigin; }

std::string appPagePolicy(const std::vector<std::string>& origins) {
    std::vector<std::string> connect{"'self'"};
    std::vector<std::string> media;
    for (const auto& url : origins) {
        std::string origin = originOfUrl(url);
        if (origin.empty()) continue;
        addOnce(connect, origin);
        addOnce(connect, counterpartOf(origin));
        if (origin.starts_with("http")) addOnce(media, origin);
    }
    return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob: https: "
           "http:; "
           "media-src 'self' data: blob:" +
           joined(media) + "; font-src 'self' data:; connect-src" + joined(connect) + "; frame-src " +
           kPlayerFrames +
           "; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'self'; "
           "frame-ancestors 'none'";
}

std::vector<std::string> buildOriginsOf(const AssetTable& assets) {
    std::vector<std::string> origins;
    auto file = assets.serve("/content-sources.json");
    // The table may answer a path with the start page instead, so the served path is compared
    // before the body is taken for the source list.
    if (!file || file->path != "/content-sources.json") return origins;
    boost::system::error_code error;
    json::value sources = json::parse(file->body, error);
    if (error || !sources.is_object()) return origins;
    const json::value* list = sources.get_object().if_contains("origins");
    if (list == nullptr || !list->is_array()) return origins;
    for (const auto& entry : list->get_array()) {
        // Entries that are not strings are skipped. The strings are passed on unchecked;
        // appPagePolicy drops those that yield no origin.
        if (entry.is_string()) origins.emplace_back(entry.get_string());
    }
    return origins;
}

AppResponse answerAppRequest(const AssetTable& assets, std::string_view method, std::string_view url,
                             const std::string& policy) {
    std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Security-Policy", policy},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    // Copies the headers as they stand at the call, so an Allow header added just before is part
    // of the answer.
    auto plain = [&](int status, std::string text) {
        headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        return AppResponse{status, headers, std::move(text)};
    };
    if (!onAppOrigin(url)) return plain(404, "Nicht gefunden");
    if (method != "GET" && method != "HEAD") {
        headers.emplace_back("Allow", "GET, HEAD");
        return plain(405, "Nur GET und HEAD");
    }
    // The origin check above guarantees that the scheme and authority are exactly as long as
    // kAppOrigin, so this cut leaves the path, or nothing when the address ends there.
    std::string_view path = url.substr(kAppOrigin.size());
    path = path.substr(0, path.find_first_of("?#"));
    auto asset = assets.serve(path.empty() ? "/" : path);
    if (!asset) return plain(404, "Nicht gefunden: " + std::string(path));
    headers.emplace_back("Content-Type", asset->contentType);
    // HEAD gets the same status and headers as GET, with an empty body.
    return AppResponse{200, std::move(headers), method == "HEAD" ? std::string() : std::move(asset->body)};
}

// The body is base64 because the protocol message is JSON and a file may hold arbitrary bytes.
json::object fulfilment(const std::string& requestId, const AppResponse& response) {
    json::array headers;
    for (const auto& [name, value] : response.headers)
        headers.push_back(json::object{{"name", name}, {"value", value}});
    return json::object{{"requestId", requestId},
                        {"responseCode", response.status},
                        {"responseHeaders", std::move(headers)},
                        {"body", base64(response.body)}};
}

}  // namespace kestrun::host
