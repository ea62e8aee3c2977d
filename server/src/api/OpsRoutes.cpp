#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::api {

void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable) {
    router.add("GET", "/healthz",
               [check = std::move(databaseReachable)](const http::Request&, const RouteParams&) {
                   if (!check()) {
                       return jsonResponse(
                           503, boost::json::object{{"status", "unavailable"},
                                                    {"error", "Die Datenbank ist nicht erreichbar."}});
                   }
                   return jsonResponse(200, boost::json::object{{"status", "ok"}});
               });
    router.add("GET", "/metrics", [&metrics](const http::Request&, const RouteParams&) {
        http::Response response;
        response.content_type = "text/plain; version=0.0.4; charset=utf-8";
        response.body = metrics.render();
        return response;
    });
}

}  // namespace kestrun::api
