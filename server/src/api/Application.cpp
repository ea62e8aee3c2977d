/*
 * Turns a request into a response: preflights are answered first, then paths under "/api" go to
 * the router's handlers and the remaining GET requests to the web client. What a handler throws
 * becomes an error answer in answerOf. Both handle and a refusing screen end in finish, which adds
 * the CORS headers, records the metrics and writes the log line. The route label is filled in
 * along the way, so metrics are grouped by route pattern and not by single path.
 */
#include "api/Application.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "api/Json.hpp"
#include "api/RefusalStatus.hpp"
#include "domain/FailureRefusal.hpp"
#include "domain/Refusal.hpp"
#include "ops/LogThrottle.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::api {
namespace {

const char* const kUnknownPath = "Unbekannter Pfad";

// Has no trailing slash, so cutting it off leaves a path that starts with one: "/api/users/7"
// becomes "/users/7".
const std::string kApiPrefix = "/api";

// A client can repeat a request that fails as often as it likes; its line is written once per interval.
ops::LogThrottle requestFailures;

// A refusal's status and text, with the wait it names.
http::Response refusedResponse(const domain::Refusal& error) {
    http::Response refused = errorResponse(httpStatusOf(error.kind()), error.what());
    if (error.retryAfterSeconds() > 0)
        refused.headers.emplace_back("Retry-After", std::to_string(error.retryAfterSeconds()));
    return refused;
}

// What `produce` answers, or the error answer of what it throws.
template <typename Produce>
http::Response answerOf(const http::Request& request, const std::string& loggedPath, Produce&& produce) {
    // A Refusal already carries its own status and text. Another exception is first offered to
    // refusalForFailure, and what that does not recognise becomes a 500 with a general text, while
    // its message goes to the log alone.
    try {
        return produce();
    } catch (const domain::Refusal& error) {
        return refusedResponse(error);
    } catch (const std::exception& error) {
        if (auto refusal = domain::refusalForFailure(error)) return refusedResponse(*refusal);
        // `occurred` yields a count when a line is due; between lines the client still gets its
        // 500, but nothing is logged here.
        if (auto count = requestFailures.occurred())
            spdlog::error("{} {} failed: {} ({} since the last such line)", request.method, loggedPath,
                          error.what(), *count);
        return errorResponse(500, domain::refusal_text::kInternal);
    }
}

}  // namespace

Application::Application(Router router, StaticFiles webClient, std::vector<std::string> allowedOrigins,
                         ops::Metrics& metrics)
    : router_(std::move(router)),
      webClient_(std::move(webClient)),
      allowedOrigins_(std::move(allowedOrigins)),
      metrics_(metrics) {}

http::Response Application::handle(const http::Request& request) const {
    auto started = std::chrono::steady_clock::now();
    // Stays in place for answers that reach no route, such as an unknown path or a refused method.
    std::string routeLabel = "unmatched";
    http::Response response = dispatch(request, routeLabel);
    finish(request, response, routeLabel, started);
    return response;
}

// An admitted head leaves no metrics and no log line, because handle records the request once it
// is answered. A refused one is finished here.
std::optional<http::Response> Application::screen(const http::Request& head) const {
    auto started = std::chrono::steady_clock::now();
    if (head.path.rfind(kApiPrefix + "/", 0) != 0) return std::nullopt;
    Router::Match match = router_.match(head.method, head.path.substr(kApiPrefix.size()));
    if (match.headCheck == nullptr) return std::nullopt;
    // answerOf returns a response in both cases, so this flag tells the empty one of a passed
    // check from a real refusal.
    bool admitted = false;
    http::Response refusal = answerOf(head, loggedPath(head.path), [&] {
        (*match.headCheck)(head);
        admitted = true;
        return http::Response{};
    });
    if (admitted) return std::nullopt;
    finish(head, refusal, head.method + " /api" + match.pattern, started);
    return refusal;
}

void Application::finish(const http::Request& request, http::Response& response,
                         const std::string& routeLabel, std::chrono::steady_clock::time_point started) const {
    addCorsHeaders(request, response);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics_.recordRequest(routeLabel, response.status, seconds);
    // The query is left out on purpose: client routes such as /reset-password carry tokens there.
    spdlog::info("{} {} {} {:.1f}ms {}", request.method, loggedPath(request.path), response.status,
                 seconds * 1000, request.remote_address);
}

std::string Application::loggedPath(const std::string& path) const {
    // The slash is part of the test, so a path like "/apix" is not mistaken for an API path and
    // comes back unchanged.
    if (path.rfind(kApiPrefix + "/", 0) != 0) return path;
    return kApiPrefix + router_.loggedPath(path.substr(kApiPrefix.size()));
}

http::Response Application::dispatch(const http::Request& request, std::string& routeLabel) const {
    // An OPTIONS request without this header is no CORS preflight and goes on to the ordinary
    // routing below.
    if (request.method == "OPTIONS" && !request.header("access-control-request-method").empty()) {
        routeLabel = "preflight";
        http::Response response;
        response.status = 204;
        response.content_type.clear();
        return response;
    }
    if (request.path == kApiPrefix || request.path.rfind(kApiPrefix + "/", 0) == 0) {
        return dispatchApi(request, request.path.substr(kApiPrefix.size()), routeLabel);
    }
    // Answered before the method check and the web client, so a plain HTTP request for this path
    // gets a 404 whatever its method.
    if (request.path == "/ws") return errorResponse(404, kUnknownPath);
    if (request.method != "GET") {
        http::Response response = errorResponse(405, "Methode nicht erlaubt");
        response.headers.emplace_back("Allow", "GET");
        return response;
    }
    routeLabel = "web-client";
    if (auto file = webClient_.serve(request.path, request.header("host"))) return *file;
    return errorResponse(404, kUnknownPath);
}

http::Response Application::dispatchApi(const http::Request& request, const std::string& apiPath,
                                        std::string& routeLabel) const {
    // For the bare path "/api" nothing is left after the prefix, so it is matched as "/".
    Router::Match match = router_.match(request.method, apiPath.empty() ? "/" : apiPath);
    if (match.handler == nullptr) {
        // No allowed methods means that no route has this path; otherwise the path exists under
        // other methods, and the 405 names them.
        if (match.allowedMethods.empty()) return errorResponse(404, kUnknownPath);
        http::Response response = errorResponse(405, "Methode nicht erlaubt");
        response.headers.emplace_back("Allow", match.allowedMethods);
        return response;
    }
    // Set before the handler runs, so a request that fails in it is still counted under its route.
    routeLabel = request.method + " /api" + match.pattern;
    return answerOf(request, loggedPath(request.path),
                    [&] { return (*match.handler)(request, match.params); });
}

void Application::addCorsHeaders(const http::Request& request, http::Response& response) const {
    const std::string& origin = request.header("origin");
    if (origin.empty()) return;
    // Added even for an origin that is not allowed, because that answer depends on the origin too
    // and a shared cache must not hand it to another one.
    response.headers.emplace_back("Vary", "Origin");
    if (std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) == allowedOrigins_.end()) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    // Matches the preflight answer from dispatch; browsers may reuse it for 600 seconds, ten
    // minutes, before asking again.
    if (response.status == 204 && request.method == "OPTIONS") {
        response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
        response.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
        response.headers.emplace_back("Access-Control-Max-Age", "600");
    }
}

}  // namespace kestrun::api
