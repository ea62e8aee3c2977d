/*
 * Adds the health check and the metrics page. Neither uses a signed-in user: the metrics handler
 * compares the Authorization header with its own token. The metrics object is referenced and must
 * outlive the router, while the check and the token move into the handlers.
 */
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/Crypto.hpp"
#include "ops/Metrics.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable,
                  std::string metricsToken) {
    router.add({"GET", "/healthz", "Whether the server and its database answer", BodyKind::None},
               [check = std::move(databaseReachable)](const http::Request&, const RouteParams&) {
                   bool reachable = check();
                   // The status carries the result as well, so a monitor needn't read the body.
                   return jsonResponse(reachable ? 200 : 503, wire::healthToJson(reachable));
               });
    router.add(
        {"GET", "/metrics", "Prometheus metrics, for the holder of the metrics token", BodyKind::None},
        [&metrics, token = std::move(metricsToken)](const http::Request& request, const RouteParams&) {
            // An empty token switches the page off. Without this return, "Bearer " with nothing
            // behind it would be the expected header.
            if (token.empty())
                return errorResponse(404, "Die Metriken sind nicht freigegeben (Einstellung metrics-token).");
            const std::string& given = request.header("authorization");
            const std::string expected = "Bearer " + token;
            if (!domain::sameSecret(given, expected))
                return errorResponse(401, "Für die Metriken fehlt das richtige Token.");
            http::Response response;
            response.content_type = "text/plain; version=0.0.4; charset=utf-8";
            response.body = metrics.render();
            return response;
        },
        nullptr, Access::OwnToken);
}

}  // namespace kestrun::api
