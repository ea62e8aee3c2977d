/*
 * Calls the metrics route's handler directly, without a running server, for combinations of
 * configured token and Authorization header. A fresh router and fresh metrics are set up for each
 * call, so the cases can't affect each other.
 */
#include <gtest/gtest.h>

#include "api/Router.hpp"
#include "api/Routes.hpp"
#include "ops/Metrics.hpp"

using namespace kestrun;

namespace {

http::Response metricsAnswer(const std::string& token, const std::string& authorization) {
    api::Router router;
    ops::Metrics metrics;
    api::addOpsRoutes(
        router, metrics, [] { return true; }, token);
    http::Request request;
    request.method = "GET";
    request.path = "/metrics";
    // An empty string stands for a request without the header, not for an empty header.
    if (!authorization.empty()) request.headers["authorization"] = authorization;
    auto match = router.match("GET", "/metrics");
    return (*match.handler)(request, match.params);
}

}  // namespace

TEST(OpsRoutes, MetricsOnlyForTheTokensHolder) {
    struct Case {
        std::string token;
        std::string authorization;
        int status;
    };
    // Without a configured token the route answers 404, even to "Bearer ", whose empty remainder
    // would equal the empty token. With one, the bare token without its "Bearer " scheme is
    // refused with 401.
    for (const auto& each : std::vector<Case>{{"", "", 404},
                                              {"", "Bearer ", 404},
                                              {"geheim", "", 401},
                                              {"geheim", "Bearer falsch", 401},
                                              {"geheim", "geheim", 401},
                                              {"geheim", "Bearer geheim", 200}}) {
        EXPECT_EQ(metricsAnswer(each.token, each.authorization).status, each.status)
            << each.token << " / " << each.authorization;
    }
}
