#include <gtest/gtest.h>

#include "api/Router.hpp"

using namespace kestrun;

namespace {

api::Handler named(const std::string& name) {
    return [name](const http::Request&, const api::RouteParams&) {
        http::Response response;
        response.body = name;
        return response;
    };
}

std::string run(const api::Router::Match& match) {
    return match.handler ? (*match.handler)(http::Request{}, match.params).body : "";
}

}  // namespace

TEST(Router, MatchesLiteralAndParameterSegments) {
    api::Router router;
    router.add("GET", "/servers", named("list"));
    router.add("POST", "/servers", named("create"));
    router.add("GET", "/servers/invite/:code", named("invite"));
    router.add("POST", "/servers/:serverId/leave", named("leave"));

    struct Case {
        std::string method, path, handler, param, value, allowed;
    };
    const std::vector<Case> cases = {
        {"GET", "/servers", "list", "", "", ""},
        {"POST", "/servers", "create", "", "", ""},
        {"GET", "/servers/", "list", "", "", ""},  // a trailing slash names the same path
        {"GET", "/servers/invite/Ab%20C", "invite", "code", "Ab C", ""},
        {"POST", "/servers/42/leave", "leave", "serverId", "42", ""},
        {"GET", "/servers/42/leave", "", "", "", "POST"},
        {"DELETE", "/servers", "", "", "", "GET, POST"},
        {"POST", "/servers//leave", "", "", "", ""},
        {"POST", "/servers/a%2Fb/leave", "", "", "", ""},
        {"POST", "/servers/%zz/leave", "", "", "", ""},
        {"GET", "/servers/invite/x/y", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        auto match = router.match(c.method, c.path);
        EXPECT_EQ(run(match), c.handler);
        EXPECT_EQ(match.allowedMethods, c.allowed);
        if (!c.param.empty()) {
            EXPECT_EQ(match.params.at(c.param), c.value);
        }
    }
}

TEST(Router, ReportsThePatternForMetrics) {
    api::Router router;
    router.add("GET", "/users/:id/profile", named("profile"));
    EXPECT_EQ(router.match("GET", "/users/abc/profile").pattern, "/users/:id/profile");
}

TEST(Router, PrefersLiteralSegmentsOverParametersWhateverTheOrderOfAdding) {
    api::Router router;
    router.add("GET", "/servers/:serverId/roles/:roleId", named("role"));
    router.add("POST", "/servers/:serverId/roles/reorder", named("reorder"));
    router.add("GET", "/servers/:serverId/roles/reorder", named("order"));
    router.add("GET", "/:anything/x/y/z", named("catch-all"));
    router.add("GET", "/servers/:serverId/:what/z", named("what"));

    struct Case {
        std::string method, path, handler;
    };
    const std::vector<Case> cases = {
        {"GET", "/servers/1/roles/reorder", "order"},
        {"POST", "/servers/1/roles/reorder", "reorder"},
        {"GET", "/servers/1/roles/7", "role"},
        {"POST", "/servers/1/roles/7", ""},
        {"DELETE", "/servers/1/roles/reorder", ""},
        {"GET", "/servers/x/y/z", "what"},  // the literal first segment decides
        {"GET", "/other/x/y/z", "catch-all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(router.match(c.method, c.path)), c.handler) << c.method << c.path;
    // Both the literal and the parameter route answer GET here; the method is named once.
    EXPECT_EQ(router.match("DELETE", "/servers/1/roles/reorder").allowedMethods, "POST, GET");
}

TEST(Router, RefusesRoutesThatCouldNeverBeReached) {
    api::Router router;
    router.add("GET", "/servers/:serverId/members", named("members"));
    router.add("POST", "/servers/:serverId/members", named("add"));  // another method is no repeat
    EXPECT_THROW(router.add("GET", "/servers/:serverId/members", named("again")), std::logic_error);
    EXPECT_THROW(router.add("GET", "/servers/:id/members", named("renamed")), std::logic_error);
    EXPECT_THROW(router.add("GET", "/servers/:serverId/members/", named("slash")), std::logic_error);
    EXPECT_NO_THROW(router.add("GET", "/servers/me/members", named("literal")));
    EXPECT_EQ(run(router.match("GET", "/servers/me/members")), "literal");
    EXPECT_EQ(run(router.match("GET", "/servers/42/members")), "members");
}

TEST(Router, ListsEachRouteWithItsDescriptionInPathOrder) {
    api::Router router;
    router.add("POST", "/servers", named("create"), nullptr, api::Access::SignedIn);
    router.add("GET", "/servers/invite/:code", named("invite"));
    router.add("GET", "/servers", named("list"), nullptr, api::Access::SignedIn);
    router.describe({
        {"GET", "/servers", "The own servers"},
        {"POST", "/servers", "Create a server", api::BodyKind::Json},
        {"GET", "/servers/invite/:code", "What an invite leads to"},
    });

    auto listed = router.listing();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].description.method + " " + listed[0].description.pattern, "GET /servers");
    EXPECT_EQ(listed[1].description.method + " " + listed[1].description.pattern, "POST /servers");
    EXPECT_EQ(listed[1].description.summary, "Create a server");
    EXPECT_EQ(listed[1].description.body, api::BodyKind::Json);
    EXPECT_EQ(listed[1].access, api::Access::SignedIn);
    EXPECT_EQ(listed[2].description.pattern, "/servers/invite/:code");
    EXPECT_EQ(listed[2].access, api::Access::Public);
}

TEST(Router, RefusesToListWhenRoutesAndDescriptionsDiffer) {
    const api::RouteDescription list{"GET", "/servers", "The own servers"};
    const api::RouteDescription create{"POST", "/servers", "Create a server"};
    const api::RouteDescription member{"GET", "/members/:memberId", "A member"};
    struct Case {
        std::string name;
        std::vector<api::RouteDescription> descriptions;
        std::string named;  // what the refusal must name
    };
    const std::vector<Case> cases = {
        {"a route without description", {list, member}, "POST /servers has no description"},
        {"a description without route",
         {list, create, member, {"DELETE", "/servers", "Gone"}},
         "DELETE /servers is described but not routed"},
        {"another parameter name described",
         {list, create, {"GET", "/members/:id", "A member"}},
         "GET /members/:memberId has no description"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api::Router router;
        router.add("GET", "/servers", named("list"));
        router.add("POST", "/servers", named("create"));
        router.add("GET", "/members/:memberId", named("member"));
        router.describe(c.descriptions);
        try {
            router.listing();
            ADD_FAILURE() << "listed a route table that differs from its descriptions";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

TEST(Router, RefusesASecondDescriptionOfARoute) {
    api::Router router;
    router.describe({{"GET", "/servers", "The own servers"}});
    EXPECT_THROW(router.describe({{"GET", "/servers", "Again"}}), std::logic_error);
}

TEST(Router, LoggedPathHidesEverySegmentThatStandsForAToken) {
    api::Router router;
    router.add("POST", "/webhooks/:webhookId/:token", named("post"));
    router.add("GET", "/servers/:serverId/invites/:inviteToken", named("invite"));
    router.add("GET", "/servers/:serverId", named("server"));

    struct Case {
        std::string path;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"/webhooks/w1/s3cr3t", "/webhooks/w1/<redacted>"},
        // Any method, a trailing slash or more segments behind it: the token still stands in the same place.
        {"/webhooks/w1/s3cr3t/", "/webhooks/w1/<redacted>/"},
        {"/webhooks/w1/s3cr3t/extra", "/webhooks/w1/<redacted>/extra"},
        {"/%77ebhooks/w1/s3cr3t", "/%77ebhooks/w1/<redacted>"},
        {"/servers/s1/invites/abc", "/servers/s1/invites/<redacted>"},
        {"/servers/s1", "/servers/s1"},
        {"/webhooks/w1", "/webhooks/w1"},
        {"/users/me/s3cr3t", "/users/me/s3cr3t"},
    };
    for (const Case& c : cases) EXPECT_EQ(router.loggedPath(c.path), c.logged) << c.path;
}
