#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "api/Router.hpp"
#include "api/StaticFiles.hpp"
#include "http/Message.hpp"

namespace kestrun::ops {
class Metrics;
}

namespace kestrun::api {

// Everything the server answers over HTTP: the REST API under "/api", the web client at "/", CORS,
// error bodies, metrics and one log line per request. Runs on worker threads, never on network threads.
class Application {
  public:
    Application(Router router, StaticFiles webClient, std::vector<std::string> allowedOrigins,
                ops::Metrics& metrics);

    http::Response handle(const http::Request& request) const;
    // Runs the head check of the route a request's head names, before its body is read: the refusal, or
    // nothing when the body may come.
    std::optional<http::Response> screen(const http::Request& head) const;

  private:
    http::Response dispatch(const http::Request& request, std::string& routeLabel) const;
    http::Response dispatchApi(const http::Request& request, const std::string& apiPath,
                               std::string& routeLabel) const;
    void addCorsHeaders(const http::Request& request, http::Response& response) const;
    // CORS headers, metrics and the log line of an answer.
    // The request's path as log lines show it: secrets in it (a webhook's token) replaced.
    std::string loggedPath(const std::string& path) const;
    void finish(const http::Request& request, http::Response& response, const std::string& routeLabel,
                std::chrono::steady_clock::time_point started) const;

    Router router_;
    StaticFiles webClient_;
    std::vector<std::string> allowedOrigins_;
    ops::Metrics& metrics_;
};

}  // namespace kestrun::api
