/*
 * Exposes friendships, blocks and private notes to signed-in users. The handlers hold no rules of
 * their own: they take the acting user from the call, the target from the path or the JSON body,
 * and hand both to Relations. Reads answer with JSON, changes with the plain success answer.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/Relations.hpp"
#include "wire/PeopleJson.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {

// The handlers capture `relations` by reference and run long after this function has returned, so
// it must outlive the router. They must not use the local `routes`.
void addPeopleRoutes(Router& router, domain::AuthService& auth, domain::Relations& relations) {
    // This table and the routes below have to change together, since the router's listing compares
    // them.
    router.describe({
        {"GET", "/friends", "Friends and open friend requests", BodyKind::None},
        {"POST", "/friends/request", "Ask a user by name for friendship", BodyKind::Json},
        {"POST", "/friends/:friendshipId/accept", "Accept a friend request", BodyKind::None},
        {"DELETE", "/friends/:friendshipId", "End a friendship or a request", BodyKind::None},
        {"GET", "/blocks", "Users the own account blocks", BodyKind::None},
        {"POST", "/blocks/:userId", "Block a user", BodyKind::None},
        {"DELETE", "/blocks/:userId", "Unblock a user", BodyKind::None},
        {"GET", "/users/:userId/note", "The own private note about a user", BodyKind::None},
        {"PUT", "/users/:userId/note", "Store the own private note about a user", BodyKind::Json},
    });
    SignedInRoutes routes(router, auth);
    routes.get("/friends", [&](const SignedInCall& call) {
        return jsonResponse(200,
                            wire::listToJson(relations.friendships(call.user.id), wire::friendshipToJson));
    });
    routes.post("/friends/request", [&](const SignedInCall& call) {
        // Passes the whole user, where the other handlers pass only the id. The body is parsed
        // before Relations is called.
        relations.requestFriendship(call.user, requireString(parseObject(call.request), "username"));
        return successResponse();
    });
    routes.post("/friends/:friendshipId/accept", [&](const SignedInCall& call) {
        // The name given to param must match the ":friendshipId" in the pattern. Both ids go along
        // because this handler does not check whose request it is.
        relations.acceptFriendship(call.user.id, call.param("friendshipId"));
        return successResponse();
    });
    routes.remove("/friends/:friendshipId", [&](const SignedInCall& call) {
        // Ending a friendship and dropping an open request take the same call; nothing here tells
        // them apart.
        relations.removeFriendship(call.user.id, call.param("friendshipId"));
        return successResponse();
    });
    routes.get("/blocks", [&](const SignedInCall& call) {
        return jsonResponse(200,
                            wire::listToJson(relations.blockedUsers(call.user.id), wire::blockedUserToJson));
    });
    routes.post("/blocks/:userId", [&](const SignedInCall& call) {
        relations.block(call.user.id, call.param("userId"));
        return successResponse();
    });
    routes.remove("/blocks/:userId", [&](const SignedInCall& call) {
        relations.unblock(call.user.id, call.param("userId"));
        return successResponse();
    });
    routes.get("/users/:userId/note", [&](const SignedInCall& call) {
        // The note is wrapped in an object under the same key that the PUT route reads.
        return jsonResponse(
            200, boost::json::object{{"note", relations.note(call.user.id, call.param("userId"))}});
    });
    routes.add("PUT", "/users/:userId/note", [&](const SignedInCall& call) {
        relations.setNote(call.user.id, call.param("userId"),
                          requireString(parseObject(call.request), "note"));
        return successResponse();
    });
}

}  // namespace kestrun::api
