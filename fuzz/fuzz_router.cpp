// A request line's method and target ("GET /servers/1/roles?limit=5"): the target is split into its path
// and query as the transport does, the path is matched against a route table of the API's shapes, and the
// query's parameters are decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "api/QueryValue.hpp"
#include "api/Router.hpp"

using namespace kestrun;

namespace {

const api::Router& routeTable() {
    static const api::Router router = [] {
        api::Router table;
        const std::vector<std::pair<std::string, std::string>> routes = {
            {"GET", "/servers"},
            {"POST", "/servers"},
            {"GET", "/servers/invite/:code"},
            {"PATCH", "/servers/:serverId"},
            {"DELETE", "/servers/:serverId"},
            {"GET", "/servers/:serverId/roles"},
            {"PATCH", "/servers/:serverId/roles/reorder"},
            {"PATCH", "/servers/:serverId/roles/:roleId"},
            {"DELETE", "/servers/:serverId/members/:userId/roles/:roleId"},
            {"PATCH", "/servers/:serverId/members/me/nickname"},
            {"GET", "/servers/:serverId/search"},
            {"GET", "/channels/:channelId/messages/around/:messageId"},
            {"POST", "/channels/:channelId/messages/:messageId/polls/:pollId/options/:optionId/vote"},
            {"GET", "/users/me"},
            {"GET", "/users/:userId/profile"},
            {"GET", "/uploads/:name"},
            {"GET", "/link-preview"},
            {"GET", "/healthz"},
            {"POST", "/auth/login"},
        };
        for (const auto& [method, pattern] : routes) {
            table.add(method, pattern,
                      [](const http::Request&, const api::RouteParams&) { return http::Response{}; });
        }
        return table;
    }();
    return router;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t space = input.find(' ');
    std::string method(space == std::string_view::npos ? "GET" : input.substr(0, space));
    std::string target(space == std::string_view::npos ? input : input.substr(space + 1));

    std::size_t question = target.find('?');
    std::string path = target.substr(0, question);
    std::string query = question == std::string::npos ? "" : target.substr(question + 1);

    std::vector<std::string> segments;
    bool wellFormed = api::splitPath(path, segments);
    api::Router::Match match = routeTable().match(method, path);
    if (match.handler != nullptr) {
        // A route answers only a well-formed path, and hands over a non-empty value for each parameter.
        if (!wellFormed || match.pattern.empty() || !match.allowedMethods.empty()) abort();
        for (const auto& [name, value] : match.params) {
            if (name.empty() || value.empty()) abort();
        }
    }
    for (const char* name : {"q", "limit", "url", "channelId", "from", "has", ""})
        api::queryValue(query, name);
    return 0;
}
