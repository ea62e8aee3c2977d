/*
 * Checks the routing table of api::Router: which route answers a method and path, which additions
 * are refused, what listing() returns and what loggedPath() hides. Each test builds its own
 * router, so no state passes between them and the order of the add() calls is part of what a test
 * shows. The handlers answer with a fixed name as their body, so calling the matched handler
 * reveals which route won. Tables of cases pair a request with the expected outcome, and an empty
 * handler name there means that no route answers.
 */
#include <gtest/gtest.h>

#include "api/Router.hpp"

using namespace kestrun;

namespace {

// The name is captured by copy, because the router calls the handler long after the argument is
// gone. Request and parameters are ignored: the body alone identifies the route.
api::Handler named(const std::string& name) {
    return [name](const http::Request&, const api::RouteParams&) {
        http::Response response;
        response.body = name;
        return response;
    };
}

// A match without a handler gives "", the same value the tables use for a refused request, so one
// comparison covers both outcomes. No route may therefore be named "".
std::string run(const api::Router::Match& match) {
    return match.handler ? (*match.handler)(http::Request{}, match.params).body : "";
}

}  // namespace

TEST(Router, MatchesLiteralAndParameterSegments) {
    api::Router router;
    router.add({"GET", "/servers", "list"}, named("list"));
    router.add({"POST", "/servers", "create"}, named("create"));
    router.add({"GET", "/servers/invite/:code", "invite"}, named("invite"));
    router.add({"POST", "/servers/:serverId/leave", "leave"}, named("leave"));

    struct Case {
        std::string method, path, handler, param, value, allowed;
    };
    // Three kinds of miss are kept apart by the last column. GET /servers/42/leave fits a pattern
    // of another method, so there is no handler but "POST" is reported as allowed. An empty
    // segment, an encoded slash (%2F) or a broken escape (%zz) in the place of :serverId fits no
    // pattern at all, so the allowed list stays empty too. Parameter values arrive decoded: Ab%20C
    // becomes "Ab C".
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
        // Rows without a parameter skip the lookup, since at() throws for a name the match does
        // not hold.
        if (!c.param.empty()) {
            EXPECT_EQ(match.params.at(c.param), c.value);
        }
    }
}

TEST(Router, ReportsThePatternForMetrics) {
    api::Router router;
    router.add({"GET", "/users/:id/profile", "profile"}, named("profile"));
    // The pattern is returned with its placeholder, not with "abc", so requests for different
    // users share one label.
    EXPECT_EQ(router.match("GET", "/users/abc/profile").pattern, "/users/:id/profile");
}

TEST(Router, PrefersLiteralSegmentsOverParametersWhateverTheOrderOfAdding) {
    api::Router router;
    // The parameter route is added before its literal rival, so a router that took the first
    // fitting route would answer "role" for /roles/reorder and fail.
    router.add({"GET", "/servers/:serverId/roles/:roleId", "role"}, named("role"));
    router.add({"POST", "/servers/:serverId/roles/reorder", "reorder"}, named("reorder"));
    router.add({"GET", "/servers/:serverId/roles/reorder", "order"}, named("order"));
    router.add({"GET", "/:anything/x/y/z", "catch-all"}, named("catch-all"));
    router.add({"GET", "/servers/:serverId/:what/z", "what"}, named("what"));

    struct Case {
        std::string method, path, handler;
    };
    // Segments are weighed from left to right, not by counting literals. /servers/x/y/z fits
    // "/:anything/x/y/z" with three literal segments and "/servers/:serverId/:what/z" with two,
    // yet the second wins because its first segment is literal. POST on /roles/7 finds nothing, as
    // "reorder" is the one POST route there and 7 is not that word.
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
    router.add({"GET", "/servers/:serverId/members", "members"}, named("members"));
    router.add({"POST", "/servers/:serverId/members", "add"}, named("add"));  // another method is no repeat
    // The next three additions collide with the first route: an exact repeat, one that differs in
    // the parameter's name and one that differs in a trailing slash. None of these differences
    // shows in a request, so the later route could not be told apart.
    EXPECT_THROW(router.add({"GET", "/servers/:serverId/members", "again"}, named("again")),
                 std::logic_error);
    EXPECT_THROW(router.add({"GET", "/servers/:id/members", "renamed"}, named("renamed")), std::logic_error);
    EXPECT_THROW(router.add({"GET", "/servers/:serverId/members/", "slash"}, named("slash")),
                 std::logic_error);
    // A literal in the place of a parameter is no collision: "me" goes to the new route and other
    // ids, such as 42, still reach the older one.
    EXPECT_NO_THROW(router.add({"GET", "/servers/me/members", "literal"}, named("literal")));
    EXPECT_EQ(run(router.match("GET", "/servers/me/members")), "literal");
    EXPECT_EQ(run(router.match("GET", "/servers/42/members")), "members");
}

TEST(Router, ListsEachRouteWithItsDescriptionInPathOrder) {
    api::Router router;
    router.add({"POST", "/servers", "Create a server", api::BodyKind::Json}, named("create"), nullptr,
               api::Access::SignedIn);
    router.add({"GET", "/servers/invite/:code", "What an invite leads to"}, named("invite"));
    router.add({"GET", "/servers", "The own servers"}, named("list"), nullptr, api::Access::SignedIn);

    auto listed = router.listing();
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(listed.size(), 3u);
    // POST was added before GET on the same path, yet GET is listed first: routes of one path are
    // ordered by method, not by time of adding.
    EXPECT_EQ(listed[0].description.method + " " + listed[0].description.pattern, "GET /servers");
    EXPECT_EQ(listed[0].description.summary, "The own servers");
    EXPECT_EQ(listed[0].description.body, api::BodyKind::None);
    EXPECT_EQ(listed[1].description.method + " " + listed[1].description.pattern, "POST /servers");
    EXPECT_EQ(listed[1].description.summary, "Create a server");
    EXPECT_EQ(listed[1].description.body, api::BodyKind::Json);
    EXPECT_EQ(listed[1].access, api::Access::SignedIn);
    EXPECT_EQ(listed[2].description.pattern, "/servers/invite/:code");
    // This route was added without an access argument, so it shows the default, as listed[0] does
    // for a body kind left out.
    EXPECT_EQ(listed[2].access, api::Access::Public);
}

TEST(Router, ARefusedRouteIsNeitherMatchedNorListed) {
    api::Router router;
    router.add({"GET", "/servers/:serverId", "A server"}, named("server"));
    EXPECT_THROW(router.add({"GET", "/servers/:id", "The same server again"}, named("again")),
                 std::logic_error);
    EXPECT_THROW(router.add({"GET", "servers", "No leading slash"}, named("malformed")), std::logic_error);

    // Both refused additions threw, and neither may leave a trace: the listing still has one entry
    // and the request still reaches the first handler. An add() that recorded the description
    // before checking the pattern would fail here.
    auto listed = router.listing();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].description.summary, "A server");
    EXPECT_EQ(run(router.match("GET", "/servers/7")), "server");
}

TEST(Router, LoggedPathHidesEverySegmentThatStandsForAToken) {
    api::Router router;
    router.add({"POST", "/webhooks/:webhookId/:token", "post"}, named("post"));
    router.add({"GET", "/servers/:serverId/invites/:inviteToken", "invite"}, named("invite"));
    router.add({"GET", "/servers/:serverId", "server"}, named("server"));

    struct Case {
        std::string path;
        std::string logged;
    };
    // loggedPath() takes no method and compares segment by segment. The parameters :token and
    // :inviteToken are hidden, while :webhookId and :serverId stay readable. Segments are compared
    // decoded but written as they came: "%77ebhooks" is recognised as "webhooks" and keeps its
    // escape in the output. A path that ends before the token, or that fits no pattern, comes back
    // unchanged.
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
