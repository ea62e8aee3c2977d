#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "api/Router.hpp"

namespace kestrun::api {

// The OpenAPI 3.1 description of the REST API, written from the route table: one operation per route with
// its summary, whether it needs a signed-in user and the kind of body it reads. The frame types the gateway
// at "/ws" accepts from clients are listed under "x-gateway".
boost::json::object openApiDocument(const std::vector<Router::Listing>& routes,
                                    const std::vector<std::string>& gatewayFrameTypes,
                                    const std::string& version);

// "/servers/:serverId/leave" as OpenAPI writes a path: "/servers/{serverId}/leave".
std::string openApiPath(const std::string& pattern);

}  // namespace kestrun::api
