/*
 * Checks the OpenAPI document that is generated from the router's list of routes. One test feeds
 * hand-made listings and inspects the resulting JSON in detail. Another fills a real Router,
 * builds the document from its listing and compares the two in both directions, so neither a
 * missing nor an invented operation can slip through. Routes are written with ":name" parameters
 * and the document with "{name}", and openApiPath translates between them.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "api/OpenApiDocument.hpp"

using namespace kestrun;

namespace {

// Pairs access and description in the form Router::listing() yields, so the document can be tested
// without registering handlers.
api::Router::Listing listed(api::Access access, api::RouteDescription description) {
    return {access, std::move(description)};
}

}  // namespace

TEST(OpenApiDocument, WritesPatternsAsOpenApiPaths) {
    EXPECT_EQ(api::openApiPath("/servers"), "/servers");
    EXPECT_EQ(api::openApiPath("/servers/:serverId/members/:userId/roles"),
              "/servers/{serverId}/members/{userId}/roles");
    EXPECT_EQ(api::openApiPath("/"), "/");
}

TEST(OpenApiDocument, DescribesEachRouteAsAnOperation) {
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
    // Four routes make three paths, because GET and POST on the members path share one entry and
    // differ only by the method key below it.
    ASSERT_EQ(paths.size(), 3u);

    const auto& members = paths.at("/servers/{serverId}/members").as_object();
    ASSERT_EQ(members.size(), 2u);
    const auto& get = members.at("get").as_object();
    EXPECT_EQ(get.at("summary"), "Members");
    EXPECT_FALSE(get.contains("requestBody"));
    // Compared as parsed JSON values, so spacing and the order of object keys do not matter.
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
    // A public route must carry an explicit empty list. In OpenAPI that means no authentication is
    // needed, while a missing key would fall back to a document-wide default; at() also fails the
    // test if the key is absent.
    EXPECT_EQ(invite.at("security"), boost::json::array{});
    EXPECT_FALSE(invite.at("responses").as_object().contains("401"));

    EXPECT_EQ(document.at("x-gateway").at("clientFrameTypes"),
              boost::json::parse(R"(["auth", "send_message"])"));
}

// The document is written from the router that answers: every route added is an operation with the summary
// given where it was added, and every operation is a route that answers its method and path.
TEST(OpenApiDocument, ListsEveryRouteOfTheRouterAndNothingElse) {
    // Chosen to cover one path with two methods, a fixed segment ("reorder") where another route
    // has a parameter, two parameters in a row, and the three access kinds used here.
    const std::vector<std::pair<api::RouteDescription, api::Access>> added = {
        {{"GET", "/servers", "The own servers"}, api::Access::SignedIn},
        {{"POST", "/servers", "Create a server", api::BodyKind::Json}, api::Access::SignedIn},
        {{"DELETE", "/servers/:serverId/channels/:channelId", "Delete a channel"}, api::Access::SignedIn},
        {{"POST", "/servers/:serverId/channels/reorder", "Reorder channels", api::BodyKind::Json},
         api::Access::SignedIn},
        {{"POST", "/webhooks/:webhookId/:token", "Post through a webhook", api::BodyKind::Json},
         api::Access::Public},
        {{"GET", "/metrics", "Metrics"}, api::Access::OwnToken},
    };
    api::Router router;
    for (const auto& [description, access] : added) {
        router.add(
            description, [](const http::Request&, const api::RouteParams&) { return http::Response{}; },
            nullptr, access);
    }
    auto document = api::openApiDocument(router.listing(), {}, "1.2.3");

    const auto& paths = document.at("paths").as_object();
    std::size_t operations = 0;
    // First direction: each documented operation must lead to a handler. The path is turned back
    // into a request the router could receive, with the method in capitals and a made-up value for
    // each parameter.
    for (const auto& [path, byMethod] : paths) {
        for (const auto& [method, operation] : byMethod.as_object()) {
            ++operations;
            std::string upper(method);
            // The cast to unsigned char is needed because toupper is undefined for negative char
            // values.
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            std::string concrete;
            for (const char* part = path.data(); part < path.data() + path.size(); ++part) {
                if (*part != '{') {
                    concrete += *part;
                    continue;
                }
                while (*part != '}') ++part;
                concrete += "x0";
            }
            auto match = router.match(upper, concrete);
            EXPECT_NE(match.handler, nullptr) << method << " " << path;
            // The operationId is the lowercase method, a space and the pattern of the route that
            // matched, so a request answered by a different route than the documented one would
            // show here.
            EXPECT_EQ(operation.at("operationId").as_string(), std::string(method) + " " + match.pattern);
        }
    }
    // The six routes give six operations on five paths, so the count is taken per method and not
    // per path.
    EXPECT_EQ(operations, added.size());
    // Second direction: each added route must be found in the document, under its translated path
    // and lowercase method, with its own summary and a request body exactly when it declares one.
    for (const auto& [description, access] : added) {
        std::string method = description.method;
        for (char& ch : method) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto* item = paths.if_contains(api::openApiPath(description.pattern));
        ASSERT_NE(item, nullptr) << description.pattern;
        const auto* operation = item->as_object().if_contains(method);
        ASSERT_NE(operation, nullptr) << description.method << " " << description.pattern;
        EXPECT_EQ(operation->at("summary").as_string(), description.summary);
        EXPECT_EQ(operation->as_object().contains("requestBody"), description.body != api::BodyKind::None);
    }
}
