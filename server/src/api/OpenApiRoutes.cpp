/*
 * Serves a description of the route table as JSON text that is built once and reused for each
 * request.
 */
#include <boost/json/serialize.hpp>
#include <memory>

#include "api/Json.hpp"
#include "api/OpenApiDocument.hpp"
#include "api/Routes.hpp"

namespace kestrun::api {

void addOpenApiRoutes(Router& router, const std::vector<std::string>& gatewayFrameTypes) {
    // Shared with the handler, which is added while the text is still empty, so that the listing
    // includes this route too.
    auto document = std::make_shared<std::string>();
    router.add({"GET", "/openapi.json", "This description of the REST API", BodyKind::None},
               [document](const http::Request&, const RouteParams&) {
                   http::Response response;
                   response.body = *document;
                   return response;
               });
    // Written once, after every other route is in.
    *document = boost::json::serialize(openApiDocument(router.listing(), gatewayFrameTypes, KESTRUN_VERSION));
}

}  // namespace kestrun::api
