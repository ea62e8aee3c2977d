/*
 * Keeps the table of routes and finds the one that answers a request. `add` splits a pattern into
 * segments, refuses a repeated shape and inserts the route by precision; `match` splits the
 * request's path with the same function and walks the table in its stored order. `loggedPath`
 * walks the same table over the undecoded path to hide secret segments. A match points into the
 * table, so routes have to be added before requests are matched: a later `add` may move the routes
 * and leave those pointers dangling.
 */
#include "api/Router.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace kestrun::api {
namespace {

// -1 marks a character that is no hex digit, which `percentDecode` turns into a failure.
int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Decodes a single segment: "%41" gives 4 * 16 + 1 = 65, the letter "A". A "+" stays as it is. On
// failure `out` may hold the part decoded so far, so callers must look at the result first.
bool percentDecode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the "%": "%4" has size 2, and 0 + 2 >= 2 refuses it
        // before anything past the end is read.
        if (i + 2 >= text.size()) return false;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        char decoded = static_cast<char>(high * 16 + low);
        // A decoded "/" would look like a segment boundary that the split did not see, and a zero
        // byte could cut the text short in code that reads C strings.
        if (decoded == '\0' || decoded == '/') return false;
        out += decoded;
        i += 2;
    }
    return true;
}

bool isParameter(const std::string& segment) { return !segment.empty() && segment.front() == ':'; }

bool isSecretParameter(const std::string& segment) {
    constexpr std::string_view suffix = "token";
    if (!isParameter(segment) || segment.size() < suffix.size()) return false;
    // Only the pattern's characters are lowered, so `suffix` must stay in lower case. ":token" and
    // ":inviteToken" both count.
    return std::equal(suffix.begin(), suffix.end(), segment.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The raw segments of a path, undecoded, so that what is logged is what arrived.
std::vector<std::string> rawSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = path.empty() || path.front() != '/' ? 0 : 1;
    // Unlike `splitPath`, this keeps a trailing empty segment: "/a/b/" gives "a", "b" and "", so
    // the logged path can be joined again exactly.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

}  // namespace

bool splitPath(const std::string& rawPath, std::vector<std::string>& segments) {
    segments.clear();
    if (rawPath.empty() || rawPath.front() != '/') return false;
    std::size_t start = 1;
    while (start <= rawPath.size()) {
        std::size_t end = rawPath.find('/', start);
        if (end == std::string::npos) end = rawPath.size();
        std::string decoded;
        if (!percentDecode(rawPath.substr(start, end - start), decoded)) return false;
        // Only an empty last segment is dropped: "/a/b/" gives "a" and "b", "/" gives none. An
        // empty one in the middle stays, so "/a//b" has three segments and does not pass for
        // "/a/b".
        if (!decoded.empty() || end < rawPath.size()) segments.push_back(decoded);
        start = end + 1;
    }
    return true;
}

bool Router::morePrecise(const Route& a, const Route& b) {
    for (std::size_t i = 0; i < std::min(a.segments.size(), b.segments.size()); ++i) {
        bool aLiteral = !isParameter(a.segments[i]), bLiteral = !isParameter(b.segments[i]);
        if (aLiteral != bLiteral) return aLiteral;
    }
    return false;
}

void Router::add(RouteDescription description, Handler handler, HeadCheck headCheck, Access access) {
    Route route{std::move(description), {}, std::move(handler), std::move(headCheck), access};
    // These refer to `route`, not to the parameter, which has been moved from; they must not be
    // used after `route` itself is moved into the table.
    const std::string &method = route.description.method, &pattern = route.description.pattern;
    if (!splitPath(pattern, route.segments)) throw std::logic_error("malformed route pattern " + pattern);
    for (const Route& other : routes_) {
        if (other.description.method != method || other.segments.size() != route.segments.size()) continue;
        // Parameter names do not count: "/a/:x" and "/a/:y" have the same shape, "/a/:x" and
        // "/a/b" do not. The check comes before the insertion, so a refused route leaves the table
        // as it was.
        bool sameShape = true;
        for (std::size_t i = 0; i < route.segments.size() && sameShape; ++i) {
            const std::string &mine = route.segments[i], &theirs = other.segments[i];
            sameShape = isParameter(mine) ? isParameter(theirs) : mine == theirs;
        }
        if (sameShape)
            throw std::logic_error(method + " " + pattern + " repeats " + other.description.pattern);
    }
    // Kept ordered by precision, so matching can stop at the first route that fits.
    auto place = std::upper_bound(routes_.begin(), routes_.end(), route, morePrecise);
    routes_.insert(place, std::move(route));
}

std::vector<Router::Listing> Router::listing() const {
    std::vector<Listing> listed;
    for (const Route& route : routes_) listed.push_back({route.access, route.description});
    // Sorts a copy, because the order of `routes_` itself decides which route `match` finds first.
    std::sort(listed.begin(), listed.end(), [](const Listing& a, const Listing& b) {
        return std::tie(a.description.pattern, a.description.method) <
               std::tie(b.description.pattern, b.description.method);
    });
    return listed;
}

// Has three outcomes: a handler; no handler but `allowedMethods`, when the path fits under other
// methods only; or neither, for an unknown or malformed path. The path is compared before the
// method so that the second case can be told from the third.
Router::Match Router::match(const std::string& method, const std::string& path) const {
    Match result;
    std::vector<std::string> segments;
    if (!splitPath(path, segments)) return result;
    std::set<std::string> allowed;
    for (const Route& route : routes_) {
        if (route.segments.size() != segments.size()) continue;
        // Starts empty for each route, so values gathered from a route that failed halfway do not
        // reach the handler of another.
        RouteParams params;
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i) {
            const std::string& expected = route.segments[i];
            if (isParameter(expected)) {
                matches = !segments[i].empty();
                params[expected.substr(1)] = segments[i];
            } else {
                matches = expected == segments[i];
            }
        }
        if (!matches) continue;
        const std::string& routeMethod = route.description.method;
        if (routeMethod != method) {
            // A path may fit a literal route and a parameter route of the same method: named once.
            if (!allowed.contains(routeMethod)) {
                allowed.insert(routeMethod);
                result.allowedMethods += (result.allowedMethods.empty() ? "" : ", ") + routeMethod;
            }
            continue;
        }
        result.handler = &route.handler;
        if (route.headCheck) result.headCheck = &route.headCheck;
        result.pattern = route.description.pattern;
        result.params = std::move(params);
        // Other methods may have been noted before this route was reached; clearing them keeps
        // `allowedMethods` for answers without a handler.
        result.allowedMethods.clear();
        return result;
    }
    return result;
}

// With a route "/hooks/:id/:token", the path "/hooks/7/abc/x" becomes "/hooks/7/<redacted>/x". The
// walk does not stop at the first route that fits: a segment is hidden as soon as one route has a
// secret there.
std::string Router::loggedPath(const std::string& path) const {
    std::vector<std::string> raw = rawSegments(path);
    std::vector<bool> secret(raw.size(), false);
    for (const Route& route : routes_) {
        for (std::size_t i = 0; i < route.segments.size() && i < raw.size(); ++i) {
            const std::string& expected = route.segments[i];
            if (isSecretParameter(expected)) {
                secret[i] = true;
                continue;
            }
            std::string decoded;
            // Literals are compared decoded, as in `match`, so "%68ooks" still counts as "hooks"
            // and the token behind it is hidden. The log shows the raw form.
            if (!isParameter(expected) && !(percentDecode(raw[i], decoded) && decoded == expected)) break;
        }
    }
    std::string logged = path.empty() || path.front() != '/' ? "" : "/";
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i > 0) logged += '/';
        logged += secret[i] ? "<redacted>" : raw[i];
    }
    return logged;
}

}  // namespace kestrun::api
