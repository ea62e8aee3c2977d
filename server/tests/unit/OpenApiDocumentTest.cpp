/*
 * Checks how a list of routes becomes an OpenAPI document. The main test passes four hand-made
 * listings to openApiDocument() and follows them through paths, methods, security, parameters and
 * request bodies. No router is needed, because the listings are built directly.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "api/OpenApiDocument.hpp"

using namespace kestrun;

namespace {

api::Router::Listing listed(api::Access access, api::RouteDescription description) {
    return {access, std::move(description)};
}

}  // namespace

TEST(OpenApiDocument, WritesPatternsAsOpenApiPaths) {
    EXPECT_EQ(api::openApiPath("/servers"), "/servers");
    // Each ":name" segment turns into "{name}", the form in which OpenAPI marks path parameters.
    EXPECT_EQ(api::openApiPath("/servers/:serverId/members/:userId/roles"),
              "/servers/{serverId}/members/{userId}/roles");
    EXPECT_EQ(api::openApiPath("/"), "/");
}

TEST(OpenApiDocument, DescribesEachRouteAsAnOperation) {
    // The first two routes share a pattern, so four routes give three paths, one of them with two
    // methods. Routes that name no body kind get no request body in the document.
    std::vector<api::Router::Listing> routes = {
        listed(api::Access::SignedIn, {"GET", "/servers/:serverId/members", "Members"}),
        listed(api::Access::SignedIn, {"POST", "/servers/:serverId/members", "Add", api::BodyKind::Json}),
        listed(api::Access::SignedIn, {"POST", "/upload/attachment", "Upload", api::BodyKind::Multipart}),
        listed(api::Access::Public, {"GET", "/servers/invite/:code", "Invite"}),
    };
    auto document = api::openApiDocument(routes, {"auth", "send_message"}, "1.2.3");

    EXPECT_EQ(document.at("openapi"), "3.1.0");
    EXPECT_EQ(document.at("info").at("version"), "1.2.3");
    const auto& paths = document.at("paths").as_object();
    ASSERT_EQ(paths.size(), 3u);

    const auto& members = paths.at("/servers/{serverId}/members").as_object();
    ASSERT_EQ(members.size(), 2u);
    const auto& get = members.at("get").as_object();
    EXPECT_EQ(get.at("summary"), "Members");
    EXPECT_FALSE(get.contains("requestBody"));
    // The empty list inside the requirement is where OpenAPI puts scopes; a bearer token has none
    // here.
    EXPECT_EQ(get.at("security"), boost::json::parse(R"([{"bearer": []}])"));
    EXPECT_TRUE(get.at("responses").as_object().contains("401"));
    EXPECT_EQ(get.at("parameters"),
              boost::json::parse(R"([{"name": "serverId", "in": "path", "required": true,
                                      "schema": {"type": "string"}}])"));
    EXPECT_TRUE(members.at("post").at("requestBody").at("content").as_object().contains("application/json"));
    EXPECT_TRUE(paths.at("/upload/attachment")
                    .at("post")
                    .at("requestBody")
                    .at("content")
                    .as_object()
                    .contains("multipart/form-data"));

    const auto& invite = paths.at("/servers/invite/{code}").at("get").as_object();
    // An empty security list is written out on purpose: in OpenAPI it says that no sign-in is
    // needed, while a missing one would inherit the document's default.
    EXPECT_EQ(invite.at("security"), boost::json::array{});
    EXPECT_FALSE(invite.at("responses").as_object().contains("401"));

    // The frame types keep the order in which they were passed in. OpenAPI reserves the "x-"
    // prefix for extensions such as this one.
    EXPECT_EQ(document.at("x-gateway").at("clientFrameTypes"),
              boost::json::parse(R"(["auth", "send_message"])"));
}
