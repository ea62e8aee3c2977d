#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "ops/Metrics.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable) {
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
