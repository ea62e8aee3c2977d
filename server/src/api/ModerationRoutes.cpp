/*
 * Registers the routes for a member's own nickname, channel settings, kicks and bans. Handlers
 * read the body with the JSON readers, which refuse fields of the wrong kind, and then call the
 * moderation or channel settings object with the signed-in user as the one who acts. Both objects
 * are held by reference and must outlive the router.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/ChannelSettings.hpp"
#include "domain/MemberModeration.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

// Copies the known settings out of the body. A field left out stays nullopt, so the update can
// tell it from a value that was sent, such as false or 0. A key without a line here is ignored, so
// a new setting has to be added here as well.
model::ChannelChanges channelChangesOf(const boost::json::object& body) {
    model::ChannelChanges changes;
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
                         domain::ChannelSettings& channelSettings) {
    SignedInRoutes routes(router, auth);
    routes.patch("/servers/:serverId/members/me/nickname", "Set the own nickname on a server", BodyKind::Json,
                 [&](const SignedInCall& call) {
                     // Null, like a blank text, takes the nickname away.
                     auto nickname = optionalString(parseObject(call.request), "nickname").value_or("");
                     // The user id is the caller's own, so this route can't name another member.
                     moderation.setNickname(call.param("serverId"), call.user.id, nickname);
                     return successResponse();
                 });
    routes.patch("/servers/:serverId/channels/:channelId", "Change a channel's settings", BodyKind::Json,
                 [&](const SignedInCall& call) {
                     // All fields are read before the update starts, so one field of the wrong
                     // kind refuses the whole request.
                     auto changes = channelChangesOf(parseObject(call.request));
                     return jsonResponse(
                         200, wire::channelToJson(channelSettings.update(
                                  call.param("serverId"), call.param("channelId"), call.user.id, changes)));
                 });
    routes.remove("/servers/:serverId/members/:userId", "Kick a member", [&](const SignedInCall& call) {
        // The acting user comes before the target, here and in the ban below.
        moderation.kick(call.param("serverId"), call.user.id, call.param("userId"));
        return successResponse();
    });
    routes.post("/servers/:serverId/bans/:userId", "Ban a member", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // The member menu may send no body at all.
                    auto reason = optionalString(parseOptionalObject(call.request), "reason").value_or("");
                    moderation.ban(call.param("serverId"), call.user.id, call.param("userId"), reason);
                    return successResponse();
                });
}

}  // namespace kestrun::api
