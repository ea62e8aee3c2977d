/*
 * Adds the routes for a server's roles, for the roles of a member and for a channel's permission
 * overwrites. Each handler reads the path and, where there is one, the JSON body, and then calls
 * the role service with the signed-in user's id as the one who acts. The handlers make no
 * permission check of their own, so that id must reach the service on every call. The helpers turn
 * bodies into the service's types before the service is called, so a body they refuse changes
 * nothing. The service is captured by reference and must outlive the router.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/Refusal.hpp"
#include "domain/RoleService.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

// Creating and changing a role share this reading of the body, so a field added here reaches both.
// It refuses no missing field itself; what a new role must have is left to the service. Only
// `icon` is tested for presence first, because its null has a meaning of its own.
domain::RoleDraft roleDraftOf(const boost::json::object& body) {
    domain::RoleDraft draft;
    draft.name = optionalString(body, "name");
    draft.color = optionalString(body, "color");
    draft.permissions = optionalInteger(body, "permissions");
    draft.hoist = optionalBool(body, "hoist");
    draft.mentionable = optionalBool(body, "mentionable");
    // Null takes the icon away; a missing field leaves it.
    if (body.contains("icon")) draft.icon = optionalString(body, "icon");
    return draft;
}

// Keeps the order of the body, since the order is the message of a reorder request. One entry that
// is not a string refuses the whole list: ["a", 7] throws at 7 and "a" is not used. Duplicates and
// an empty list pass through to the service.
std::vector<std::string> roleIdsOf(const boost::json::object& body) {
    std::vector<std::string> ids;
    for (const auto& entry : requireArray(body, "roleIds")) {
        if (!entry.is_string())
            throw domain::Refusal(domain::RefusalKind::BadRequest,
                                  "Das Feld \"roleIds\" muss eine Liste von Rollen-IDs sein.");
        ids.emplace_back(entry.get_string());
    }
    return ids;
}

// `allow` and `deny` have the same names here as in the body the PUT route reads, so a client can
// send back what it was given.
boost::json::object overwriteToJson(const model::PermissionOverwrite& overwrite) {
    return {{"role_id", overwrite.role_id}, {"allow", overwrite.allow}, {"deny", overwrite.deny}};
}

}  // namespace

void addRoleRoutes(Router& router, domain::AuthService& auth, domain::RoleService& roles) {
    SignedInRoutes routes(router, auth);
    routes.post("/servers/:serverId/roles", "Create a role", BodyKind::Json, [&](const SignedInCall& call) {
        auto draft = roleDraftOf(parseObject(call.request));
        return jsonResponse(201, wire::roleToJson(roles.create(call.param("serverId"), call.user.id, draft)));
    });
    // The literal segment is matched before ":roleId".
    routes.patch(
        "/servers/:serverId/roles/reorder", "Reorder roles", BodyKind::Json, [&](const SignedInCall& call) {
            roles.reorder(call.param("serverId"), call.user.id, roleIdsOf(parseObject(call.request)));
            return successResponse();
        });
    routes.patch(
        "/servers/:serverId/roles/:roleId", "Change a role", BodyKind::Json, [&](const SignedInCall& call) {
            auto draft = roleDraftOf(parseObject(call.request));
            return jsonResponse(200, wire::roleToJson(roles.update(
                                         call.param("serverId"), call.param("roleId"), call.user.id, draft)));
        });
    routes.remove("/servers/:serverId/roles/:roleId", "Delete a role", [&](const SignedInCall& call) {
        roles.remove(call.param("serverId"), call.param("roleId"), call.user.id);
        return successResponse();
    });
    // Two users are involved: `userId` in the path is the member asked about, `call.user.id` the
    // one asking.
    routes.get("/servers/:serverId/members/:userId/roles", "A member's roles", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(roles.memberRoles(call.param("serverId"),
                                                                    call.param("userId"), call.user.id),
                                                  wire::roleToJson));
    });
    routes.post("/servers/:serverId/members/:userId/roles/:roleId", "Give a member a role", BodyKind::None,
                [&](const SignedInCall& call) {
                    // The order is server, member, role and last the acting user. The path
                    // parameters are all strings, so a swapped pair would still compile; `take`
                    // below uses the same order.
                    roles.give(call.param("serverId"), call.param("userId"), call.param("roleId"),
                               call.user.id);
                    return successResponse();
                });
    routes.remove("/servers/:serverId/members/:userId/roles/:roleId", "Take a role from a member",
                  [&](const SignedInCall& call) {
                      roles.take(call.param("serverId"), call.param("userId"), call.param("roleId"),
                                 call.user.id);
                      return successResponse();
                  });
    routes.get("/channels/:channelId/permissions", "A channel's permission overwrites",
               [&](const SignedInCall& call) {
                   return jsonResponse(
                       200, wire::listToJson(roles.overwrites(call.param("channelId"), call.user.id),
                                             overwriteToJson));
               });
    routes.add({"PUT", "/channels/:channelId/permissions/:roleId", "Set a role's overwrite in a channel",
                BodyKind::Json},
               [&](const SignedInCall& call) {
                   auto body = parseObject(call.request);
                   // Both numbers are required, so a client that wants to set only one side still
                   // has to send the other, for instance as 0.
                   roles.setOverwrite(call.param("channelId"), call.param("roleId"), call.user.id,
                                      requireInteger(body, "allow"), requireInteger(body, "deny"));
                   return successResponse();
               });
}

}  // namespace kestrun::api
