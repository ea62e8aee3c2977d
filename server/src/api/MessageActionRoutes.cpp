/*
 * Binds the HTTP routes for acting on messages to the domain object that carries the actions out.
 * Each handler takes the acting user from the signed-in call and the ids from the path or the JSON
 * body, and passes them on. Changes answer with the plain success response, while the two reading
 * routes return lists of messages as JSON.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/MessageActions.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {

// The handlers hold a reference to `actions` and run after this function has returned, so that
// object must outlive the router. They must not use the locals `routes` and `message`, which are
// gone by then.
void addMessageActionRoutes(Router& router, domain::AuthService& auth, domain::MessageActions& actions) {
    SignedInRoutes routes(router, auth);
    // Shared start of the reaction and poll paths. The names after the colons must match the ones
    // the handlers pass to call.param.
    const std::string message = "/channels/:channelId/messages/:messageId";
    routes.post(message + "/reactions/:emoji", "Toggle the own reaction", BodyKind::None,
                [&](const SignedInCall& call) {
                    actions.toggleReaction(call.user.id, call.param("channelId"), call.param("messageId"),
                                           call.param("emoji"));
                    return successResponse();
                });
    routes.post(message + "/polls/:pollId/options/:optionId/vote", "Vote in a poll", BodyKind::None,
                [&](const SignedInCall& call) {
                    actions.vote(call.user.id, call.param("channelId"), call.param("messageId"),
                                 call.param("pollId"), call.param("optionId"));
                    return successResponse();
                });
    routes.post(message + "/polls/:pollId/close", "Close a poll", BodyKind::None,
                [&](const SignedInCall& call) {
                    actions.closePoll(call.user.id, call.param("channelId"), call.param("messageId"),
                                      call.param("pollId"));
                    return successResponse();
                });
    routes.get("/channels/:channelId/messages/around/:messageId", "Messages around a message",
               [&](const SignedInCall& call) {
                   auto found =
                       actions.around(call.user.id, call.param("channelId"), call.param("messageId"));
                   // The caller's id goes into the rendering of each message, so the answer is
                   // written for this one user.
                   return jsonResponse(200, wire::listToJson(found, [&](const model::Message& each) {
                                           return wire::messageToJson(each, call.user.id);
                                       }));
               });
    routes.get("/channels/:channelId/pins", "A channel's pinned messages", [&](const SignedInCall& call) {
        auto pinned = actions.pins(call.user.id, call.param("channelId"));
        return jsonResponse(200, wire::listToJson(pinned, [&](const model::Message& each) {
                                return wire::messageToJson(each, call.user.id);
                            }));
    });
    // Registers two routes on one path: true gives POST and pins, false gives DELETE and unpins.
    // The handler copies `pin`, because the loop variable ends with its round.
    for (const bool pin : {true, false}) {
        routes.add({pin ? "POST" : "DELETE", "/channels/:channelId/pins/:messageId",
                    pin ? "Pin a message" : "Unpin a message", BodyKind::None},
                   [&, pin](const SignedInCall& call) {
                       actions.setPinned(call.user.id, call.param("channelId"), call.param("messageId"), pin);
                       return successResponse();
                   });
    }
    routes.post("/messages/:messageId/report", "Report a message", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // The body is read before report is called, so a missing or non-text "reason"
                    // is refused without reaching the domain.
                    actions.report(call.user.id, call.param("messageId"),
                                   requireString(parseObject(call.request), "reason"));
                    return successResponse();
                });
    routes.post("/bookmarks", "Bookmark a message", BodyKind::Json, [&](const SignedInCall& call) {
        // The message id comes from the body here, but from the path when the bookmark is removed.
        actions.bookmark(call.user.id, requireString(parseObject(call.request), "messageId"));
        return successResponse();
    });
    routes.remove("/bookmarks/:messageId", "Remove a bookmark", [&](const SignedInCall& call) {
        actions.removeBookmark(call.user.id, call.param("messageId"));
        return successResponse();
    });
}

}  // namespace kestrun::api
