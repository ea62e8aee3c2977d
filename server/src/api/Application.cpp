#include "api/Application.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "api/Json.hpp"
#include "domain/DomainError.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::api {
namespace {

const char* const kUnknownPath = "Unbekannter Pfad";

int statusOf(domain::ErrorKind kind) {
    switch (kind) {
        case domain::ErrorKind::BadRequest:
            return 400;
        case domain::ErrorKind::Unauthorized:
            return 401;
        case domain::ErrorKind::Forbidden:
            return 403;
        case domain::ErrorKind::NotFound:
            return 404;
        case domain::ErrorKind::Conflict:
            return 409;
        case domain::ErrorKind::TooManyRequests:
            return 429;
    }
    return 400;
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
    std::string routeLabel = "unmatched";
    http::Response response = dispatch(request, routeLabel);
    addCorsHeaders(request, response);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics_.recordRequest(routeLabel, response.status, seconds);
    // The query is left out on purpose: client routes such as /reset-password carry tokens there.
    spdlog::info("{} {} {} {:.1f}ms {}", request.method, request.path, response.status, seconds * 1000,
                 request.remote_address);
    return response;
}

http::Response Application::dispatch(const http::Request& request, std::string& routeLabel) const {
    if (request.method == "OPTIONS" && !request.header("access-control-request-method").empty()) {
        routeLabel = "preflight";
        http::Response response;
        response.status = 204;
        response.content_type.clear();
        return response;
    }
    const std::string apiPrefix = "/api";
    if (request.path == apiPrefix || request.path.rfind(apiPrefix + "/", 0) == 0) {
        return dispatchApi(request, request.path.substr(apiPrefix.size()), routeLabel);
    }
    if (request.path == "/ws") return errorResponse(404, kUnknownPath);
    if (request.method != "GET") {
        http::Response response = errorResponse(405, "Methode nicht erlaubt");
        response.headers.emplace_back("Allow", "GET");
        return response;
    }
    routeLabel = "web-client";
    if (auto file = webClient_.serve(request.path)) return *file;
    return errorResponse(404, kUnknownPath);
}

http::Response Application::dispatchApi(const http::Request& request, const std::string& apiPath,
                                        std::string& routeLabel) const {
    Router::Match match = router_.match(request.method, apiPath.empty() ? "/" : apiPath);
    if (match.handler == nullptr) {
        if (match.allowedMethods.empty()) return errorResponse(404, kUnknownPath);
        http::Response response = errorResponse(405, "Methode nicht erlaubt");
        response.headers.emplace_back("Allow", match.allowedMethods);
        return response;
    }
    routeLabel = request.method + " /api" + match.pattern;
    try {
        return (*match.handler)(request, match.params);
    } catch (const domain::DomainError& error) {
        return errorResponse(statusOf(error.kind()), error.what());
    } catch (const std::exception& error) {
        spdlog::error("{} {} failed: {}", request.method, request.path, error.what());
        return errorResponse(500, "Interner Serverfehler. Bitte versuche es später noch einmal.");
    }
}

void Application::addCorsHeaders(const http::Request& request, http::Response& response) const {
    const std::string& origin = request.header("origin");
    if (origin.empty()) return;
    response.headers.emplace_back("Vary", "Origin");
    if (std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) == allowedOrigins_.end()) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    if (response.status == 204 && request.method == "OPTIONS") {
        response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
        response.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
        response.headers.emplace_back("Access-Control-Max-Age", "600");
    }
}

}  // namespace kestrun::api
