/*
 * Adds the routes by which signed-in users read and change their mutes and read their bookmarks
 * and recent conversations. The handlers hold no state: they take values out of the call, hand
 * them to the preference service and turn its answer into JSON. The user id comes from the
 * signed-in call and not from the path or body, so a request cannot name another user's
 * preferences. The handlers keep a reference to the service, which must therefore outlive the
 * router.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/PreferenceService.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {

void addPreferenceRoutes(Router& router, domain::AuthService& auth, domain::PreferenceService& preferences) {
    SignedInRoutes routes(router, auth);
    routes.get("/mutes", "The own muted channels and servers", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::mutesToJson(preferences.mutes(call.user.id)));
    });
    routes.post("/channels/:channelId/mute", "Set a channel's notification level", BodyKind::Json,
                [&](const SignedInCall& call) {
                    auto body = parseObject(call.request);
                    // `level` has to be in the body, while `until` may be left out.
                    preferences.setChannelLevel(call.user.id, call.param("channelId"),
                                                requireString(body, "level"), optionalString(body, "until"));
                    return successResponse();
                });
    routes.remove("/channels/:channelId/mute", "Unmute a channel", [&](const SignedInCall& call) {
        preferences.clearChannelLevel(call.user.id, call.param("channelId"));
        return successResponse();
    });
    for (const bool muted : {true, false}) {
        // One path gets two routes: POST calls `muteServer` with true, DELETE with false. `muted`
        // is captured by copy because the loop variable is gone by the time a request runs the
        // handler.
        routes.add({muted ? "POST" : "DELETE", "/servers/:serverId/mute",
                    muted ? "Mute a server" : "Unmute a server", BodyKind::None},
                   [&, muted](const SignedInCall& call) {
                       preferences.muteServer(call.user.id, call.param("serverId"), muted);
                       return successResponse();
                   });
    }
    routes.get("/bookmarks", "The own bookmarked messages", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(preferences.bookmarks(call.user.id), wire::bookmarkToJson));
    });
    routes.get("/dms/recent", "The own recent conversations", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(preferences.recentConversations(call.user.id),
                                                  wire::recentConversationToJson));
    });
}

}  // namespace kestrun::api
