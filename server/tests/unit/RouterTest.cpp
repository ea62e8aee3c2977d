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
    router.add("POST", "/servers/:id/leave", named("leave"));

    struct Case {
        std::string method, path, handler, param, value, allowed;
    };
    const std::vector<Case> cases = {
        {"GET", "/servers", "list", "", "", ""},
        {"POST", "/servers", "create", "", "", ""},
        {"GET", "/servers/", "list", "", "", ""},  // a trailing slash names the same path
        {"GET", "/servers/invite/Ab%20C", "invite", "code", "Ab C", ""},
        {"POST", "/servers/42/leave", "leave", "id", "42", ""},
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
