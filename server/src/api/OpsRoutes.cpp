#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "ops/Metrics.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable) {
    router.describe({
        {"GET", "/healthz", "Whether the server and its database answer", BodyKind::None},
        {"GET", "/metrics", "Prometheus metrics", BodyKind::None},
    });
    router.add("GET", "/healthz",
               [check = std::move(databaseReachable)](const http::Request&, const RouteParams&) {
                   bool reachable = check();
                   return jsonResponse(reachable ? 200 : 503, wire::healthToJson(reachable));
               });
    router.add("GET", "/metrics", [&metrics](const http::Request&, const RouteParams&) {
        http::Response response;
        response.content_type = "text/plain; version=0.0.4; charset=utf-8";
        response.body = metrics.render();
        return response;
    });
}

}  // namespace kestrun::api
