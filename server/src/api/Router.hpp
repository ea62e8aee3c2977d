#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "http/Message.hpp"

namespace kestrun::api {

using RouteParams = std::map<std::string, std::string>;
using Handler = std::function<http::Response(const http::Request&, const RouteParams&)>;
// Looks at a request before its body is read and throws a Refusal to refuse it, so that a refused
// upload is never received.
using HeadCheck = std::function<void(const http::Request&)>;

// Whether a route answers only signed-in users; the routes added through SignedInRoutes do.
// Who may call a route: anyone, a signed-in user (a session's bearer token), or whoever holds the route's
// own bearer token (the metrics).
enum class Access { Public, SignedIn, OwnToken };
// What a route reads as its request body.
enum class BodyKind { None, Json, Multipart };

// A route as the API's published description shows it: given where the route is added, so that no
// route answers without one and no description names a route that does not answer.
struct RouteDescription {
    std::string method;
    std::string pattern;
    std::string summary;
    BodyKind body = BodyKind::None;
};

// Maps a method and a path such as "/servers/:serverId/leave" to its handler. Path segments are matched
// after percent-decoding (a trailing slash is ignored); a ":name" segment matches any one non-empty segment
// and is handed over as a parameter. Where several routes match, literal segments win over parameters,
// from the left: "/roles/reorder" before "/roles/:roleId", whatever the order they were added in.
class Router {
  public:
    // Throws std::logic_error for a route whose method and shape another route has already (parameter
    // names aside), which could never be reached: a mistake of the route table, caught at start-up.
    void add(RouteDescription description, Handler handler, HeadCheck headCheck = nullptr,
             Access access = Access::Public);

    struct Listing {
        Access access = Access::Public;
        RouteDescription description;
    };
    // Every route with its description, ordered by pattern and method.
    std::vector<Listing> listing() const;

    struct Match {
        const Handler* handler = nullptr;      // null when nothing matched
        const HeadCheck* headCheck = nullptr;  // null when the route has none
        std::string pattern;                   // the route's pattern, a label for metrics
        RouteParams params;
        std::string allowedMethods;  // when the path is known but not for this method, e.g. "GET, POST"
    };
    Match match(const std::string& method, const std::string& path) const;

    // `path` (an API path as `match` takes it) as a log line may show it: each segment that stands where a
    // route of any method has a secret parameter (one whose name ends in "token", such as a webhook's
    // ":token") is replaced by "<redacted>", also when the path goes on beyond that route or names no
    // route at all past that segment, so a mistyped address leaks no more than a correct one.
    std::string loggedPath(const std::string& path) const;

  private:
    struct Route {
        RouteDescription description;
        std::vector<std::string> segments;
        Handler handler;
        HeadCheck headCheck;
        Access access;
    };
    // Literal segments before parameters, from the left; the first route that matches is the answer.
    static bool morePrecise(const Route& a, const Route& b);
    std::vector<Route> routes_;
};

// Splits a raw path into its percent-decoded segments; returns false for a malformed path.
bool splitPath(const std::string& rawPath, std::vector<std::string>& segments);

}  // namespace kestrun::api
