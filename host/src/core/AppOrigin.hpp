#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AssetTable.hpp"

namespace kestrun::host {

/// The origin the window shows the embedded client on. It is answered by the host from the executable
/// (request interception), never from the network: ".invalid" names no host anywhere, and https makes
/// the page a secure context, which media capture needs.
inline constexpr std::string_view kAppOrigin = "https://kestrun.invalid";

/// True when `url` lies on the app's origin.
bool onAppOrigin(std::string_view url);

/// The scheme and authority of an http(s) address ("https://host:port"); empty for anything else.
std::string originOfUrl(std::string_view url);

/// The page's content security policy: scripts and styles only from the app, connections only to the
/// addresses the client build names (`origins`, as in its content-sources.json, with the WebSocket or
/// HTTP counterpart of each), frames only from the players the chat embeds, and nothing may frame the page.
std::string appPagePolicy(const std::vector<std::string>& origins);

/// The origins an embedded client build names in its "/content-sources.json"; none when it has none.
std::vector<std::string> buildOriginsOf(const AssetTable& assets);

/// The answer to one request the browser made for the app's origin.
struct AppResponse {
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// Serves `url` (on the app's origin) from the embedded files: GET and HEAD only, client routes get the
/// start page, every answer carries the policy and is never cached by the browser (the executable is).
AppResponse answerAppRequest(const AssetTable& assets, std::string_view method, std::string_view url,
                             const std::string& policy);

/// The parameters of Fetch.fulfillRequest for `response`.
boost::json::object fulfilment(const std::string& requestId, const AppResponse& response);

}  // namespace kestrun::host
