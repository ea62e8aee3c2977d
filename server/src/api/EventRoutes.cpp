/*
 * Registers the routes that list, plan and cancel a server's events and that mark or drop the
 * caller's interest in one. The handlers only translate between HTTP and the event service; each
 * call passes the caller's id and the server's id along, so the service can judge both.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/EventService.hpp"
#include "wire/EventJson.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {

void addEventRoutes(Router& router, domain::AuthService& auth, domain::EventService& events) {
    SignedInRoutes routes(router, auth);
    const std::string list = "/servers/:id/events";
    const std::string one = list + "/:eventId";
    routes.get(list, "A server's planned events", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(events.events(call.user.id, call.param("id")), wire::serverEventToJson));
    });
    routes.post(list, "Plan an event", BodyKind::Json, [&](const SignedInCall& call) {
        // Blanks replace only absent or null fields: a start_time sent as the number 5 is still
        // refused by optionalString. The description and end_time stay optional, so the service
        // can tell a left-out value from an empty one.
        auto body = parseObject(call.request);
        // Left-out fields reach the rules as blanks, so the refusal names what is missing in plain words.
        model::NewServerEvent request{
            optionalString(body, "name").value_or(""), optionalString(body, "description"),
            optionalString(body, "start_time").value_or(""), optionalString(body, "end_time"),
            optionalString(body, "channel_id").value_or("")};
        return jsonResponse(201,
                            wire::serverEventToJson(events.create(call.user.id, call.param("id"), request)));
    });
    routes.remove(one, "Cancel an event", [&](const SignedInCall& call) {
        events.remove(call.user.id, call.param("id"), call.param("eventId"));
        return successResponse();
    });
    // The participant is the user named by the bearer token, so a request cannot mark or drop
    // interest for somebody else.
    routes.post(one + "/participate", "Mark the own interest in an event", BodyKind::None,
                [&](const SignedInCall& call) {
                    events.markInterest(call.user.id, call.param("id"), call.param("eventId"));
                    return successResponse();
                });
    routes.remove(one + "/participate", "Drop the own interest in an event", [&](const SignedInCall& call) {
        events.dropInterest(call.user.id, call.param("id"), call.param("eventId"));
        return successResponse();
    });
}

}  // namespace kestrun::api
