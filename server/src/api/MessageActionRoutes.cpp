#include <boost/json/array.hpp>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/RecordJson.hpp"
#include "api/Routes.hpp"
#include "domain/MessageActions.hpp"
#include "gateway/Gateway.hpp"

namespace kestrun::api {

void addMessageActionRoutes(Router& router, domain::AuthService& auth, domain::MessageActions& actions,
                            gateway::Gateway& gateway) {
    const std::string message = "/channels/:channelId/messages/:messageId";
    router.add("POST", message + "/reactions/:emoji",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto changed = actions.toggleReaction(user.id, params.at("channelId"),
                                                         params.at("messageId"), params.at("emoji"));
                   gateway.reactionsChanged(changed.channel, changed.message);
                   return successResponse();
               });
    router.add("POST", message + "/polls/:pollId/options/:optionId/vote",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto changed = actions.vote(user.id, params.at("channelId"), params.at("messageId"),
                                               params.at("pollId"), params.at("optionId"));
                   gateway.pollChanged(changed.channel, changed.message);
                   return successResponse();
               });
    router.add("POST", message + "/polls/:pollId/close",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto changed = actions.closePoll(user.id, params.at("channelId"), params.at("messageId"),
                                                    params.at("pollId"));
                   gateway.pollChanged(changed.channel, changed.message);
                   return successResponse();
               });
    router.add(
        "GET", "/channels/:channelId/messages/around/:messageId",
        [&](const http::Request& request, const RouteParams& params) {
            model::User user = requireUser(auth, request);
            boost::json::array list;
            for (const auto& found : actions.around(user.id, params.at("channelId"), params.at("messageId")))
                list.push_back(messageToJson(found, user.id));
            return jsonResponse(200, list);
        });
    for (const bool pin : {true, false}) {
        router.add(pin ? "POST" : "DELETE", "/channels/:channelId/pins/:messageId",
                   [&, pin](const http::Request& request, const RouteParams& params) {
                       model::User user = requireUser(auth, request);
                       auto changed =
                           actions.setPinned(user.id, params.at("channelId"), params.at("messageId"), pin);
                       gateway.pinChanged(changed.channel, changed.message.id, pin);
                       return successResponse();
                   });
    }
    router.add("POST", "/messages/:messageId/report",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   actions.report(user.id, params.at("messageId"), requireString(body, "reason"));
                   return successResponse();
               });
    router.add("POST", "/bookmarks", [&](const http::Request& request, const RouteParams&) {
        model::User user = requireUser(auth, request);
        auto body = parseObject(request);
        actions.bookmark(user.id, requireString(body, "messageId"));
        return successResponse();
    });
}

}  // namespace kestrun::api
