#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/RecordJson.hpp"
#include "api/Routes.hpp"
#include "domain/ChannelSettings.hpp"
#include "domain/MemberModeration.hpp"
#include "gateway/Gateway.hpp"

namespace kestrun::api {
namespace {

// A text field that may be left out; null counts as left out.
std::optional<std::string> optionalString(const boost::json::object& body, const char* field) {
    const boost::json::value* value = body.if_contains(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return requireString(body, field);
}

std::optional<int> optionalInteger(const boost::json::object& body, const char* field) {
    const boost::json::value* value = body.if_contains(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return requireInteger(body, field);
}

domain::ChannelChanges channelChangesOf(const boost::json::object& body) {
    domain::ChannelChanges changes;
    changes.name = optionalString(body, "name");
    changes.topic = optionalString(body, "topic");
    changes.slowmode_seconds = optionalInteger(body, "slowmode_seconds");
    changes.is_nsfw = optionalBool(body, "is_nsfw");
    changes.is_announcement = optionalBool(body, "is_announcement");
    changes.media_only = optionalBool(body, "media_only");
    changes.user_limit = optionalInteger(body, "user_limit");
    return changes;
}

}  // namespace

void addModerationRoutes(Router& router, domain::AuthService& auth, domain::MemberModeration& moderation,
                         domain::ChannelSettings& channelSettings, gateway::Gateway& gateway) {
    router.add("PATCH", "/servers/:serverId/members/me/nickname",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   // Null, like a blank text, takes the nickname away.
                   moderation.setNickname(params.at("serverId"), user.id,
                                          optionalString(body, "nickname").value_or(""));
                   gateway.membersChanged(params.at("serverId"));
                   return successResponse();
               });
    router.add("PATCH", "/servers/:serverId/channels/:channelId",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   model::Channel channel = channelSettings.update(
                       params.at("serverId"), params.at("channelId"), user.id, channelChangesOf(body));
                   gateway.channelUpdated(channel);
                   return jsonResponse(200, channelToJson(channel));
               });
    router.add("DELETE", "/servers/:serverId/members/:userId",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   moderation.kick(params.at("serverId"), user.id, params.at("userId"));
                   gateway.memberRemoved(params.at("serverId"), params.at("userId"), "member_kicked");
                   return successResponse();
               });
    router.add("POST", "/servers/:serverId/bans/:userId",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   // The member menu may send no body at all.
                   auto body = request.body.empty() ? boost::json::object{} : parseObject(request);
                   bool wasMember = moderation.ban(params.at("serverId"), user.id, params.at("userId"),
                                                   optionalString(body, "reason").value_or(""));
                   if (wasMember)
                       gateway.memberRemoved(params.at("serverId"), params.at("userId"), "member_banned");
                   return successResponse();
               });
}

}  // namespace kestrun::api
