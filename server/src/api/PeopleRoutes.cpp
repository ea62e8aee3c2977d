/*
 * Registers the routes for friendships, blocks and private notes about other users. Each handler
 * passes the signed-in user to the relations object, together with an id from the path or a text
 * from the body where one is needed. Lists and notes come back as JSON, and changes answer with
 * the plain success response.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/Relations.hpp"
#include "wire/PeopleJson.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {

// The handlers keep a reference to `relations` and use it on later requests, so it must outlive
// the router.
void addPeopleRoutes(Router& router, domain::AuthService& auth, domain::Relations& relations) {
    SignedInRoutes routes(router, auth);
    routes.get("/friends", "Friends and open friend requests", [&](const SignedInCall& call) {
        return jsonResponse(200,
                            wire::listToJson(relations.friendships(call.user.id), wire::friendshipToJson));
    });
    routes.post("/friends/request", "Ask a user by name for friendship", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // Passes the whole user, where the other handlers pass only the id. The name
                    // is read from the body first, so a missing one is refused before any request
                    // is made.
                    relations.requestFriendship(call.user,
                                                requireString(parseObject(call.request), "username"));
                    return successResponse();
                });
    routes.post("/friends/:friendshipId/accept", "Accept a friend request", BodyKind::None,
                [&](const SignedInCall& call) {
                    // The path names the friendship, not the other user. The caller's id goes
                    // along to say who accepts.
                    relations.acceptFriendship(call.user.id, call.param("friendshipId"));
                    return successResponse();
                });
    routes.remove("/friends/:friendshipId", "End a friendship or a request", [&](const SignedInCall& call) {
        relations.removeFriendship(call.user.id, call.param("friendshipId"));
        return successResponse();
    });
    routes.get("/blocks", "Users the own account blocks", [&](const SignedInCall& call) {
        return jsonResponse(200,
                            wire::listToJson(relations.blockedUsers(call.user.id), wire::blockedUserToJson));
    });
    routes.post("/blocks/:userId", "Block a user", BodyKind::None, [&](const SignedInCall& call) {
        // The blocking user comes first and the blocked one second; unblock takes them in the same
        // order.
        relations.block(call.user.id, call.param("userId"));
        return successResponse();
    });
    routes.remove("/blocks/:userId", "Unblock a user", [&](const SignedInCall& call) {
        relations.unblock(call.user.id, call.param("userId"));
        return successResponse();
    });
    routes.get("/users/:userId/note", "The own private note about a user", [&](const SignedInCall& call) {
        return jsonResponse(
            200, boost::json::object{{"note", relations.note(call.user.id, call.param("userId"))}});
    });
    routes.add({"PUT", "/users/:userId/note", "Store the own private note about a user", BodyKind::Json},
               [&](const SignedInCall& call) {
                   // "note" must be present and a text, so null is refused here; an empty text is
                   // passed on.
                   relations.setNote(call.user.id, call.param("userId"),
                                     requireString(parseObject(call.request), "note"));
                   return successResponse();
               });
}

}  // namespace kestrun::api
