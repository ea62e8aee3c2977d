/*
 * Registers the HTTP routes for servers, their channels, categories, members and roles, for
 * invites and public discovery, and for the list of users. A handler takes path parameters and
 * JSON fields out of the call, hands them to `CommunityService` and turns the result into JSON
 * with the `wire` functions. No handler decides who may do what: where the caller matters, the
 * user or the user's id goes along to the service. Nothing is caught here, so a helper or service
 * call that throws ends the handler before its success answer. The handlers hold `community` by
 * reference, so it must live as long as they can be called.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/CommunityService.hpp"
#include "wire/RecordJson.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::api {
namespace {

// Goes to `requireObject` with each entry of both reorder lists; an array entry has no key of its
// own that could be given instead.
const char* const kOrder = "Die neue Reihenfolge";

// Only "name" is mandatory: `{"name": "x"}` gives a channel of type "text" outside any category
// with both flags false. The type is passed on as sent, without a comparison to known types here.
model::NewChannel newChannelOf(const boost::json::object& body) {
    model::NewChannel wanted;
    wanted.name = requireString(body, "name");
    wanted.type = optionalString(body, "type").value_or("text");
    // The one optional field without a default: when it is absent the value stays empty, and the
    // service sees that no category was given.
    wanted.category_id = optionalString(body, "category_id");
    wanted.is_announcement = optionalBool(body, "is_announcement").value_or(false);
    wanted.media_only = optionalBool(body, "media_only").value_or(false);
    return wanted;
}

// Positions come from the entries, not from their index: a single entry with position 5 yields 5.
// Gaps, repeated ids and an empty array pass through unchanged, so `reorderChannels` receives the
// list just as the client sent it.
std::vector<model::ChannelPlace> channelPlacesOf(const boost::json::object& body) {
    std::vector<model::ChannelPlace> places;
    for (const auto& entry : requireArray(body, "channels")) {
        const auto& item = requireObject(entry, kOrder);
        // A missing "category_id" is handed on as an empty optional instead of being refused.
        places.push_back({requireString(item, "id"), requireInteger(item, "position"),
                          optionalString(item, "category_id")});
    }
    return places;
}

// Works like `channelPlacesOf`, but a category has no parent, so an id and a position are the
// whole entry.
std::vector<model::CategoryPlace> categoryPlacesOf(const boost::json::object& body) {
    std::vector<model::CategoryPlace> places;
    for (const auto& entry : requireArray(body, "categories")) {
        const auto& item = requireObject(entry, kOrder);
        places.push_back({requireString(item, "id"), requireInteger(item, "position")});
    }
    return places;
}

}  // namespace

void addServerRoutes(Router& router, domain::AuthService& auth, domain::CommunityService& community) {
    // Lives only during registration. The handlers capture the services and never this wrapper, so
    // it may go when the function returns.
    SignedInRoutes routes(router, auth);
    routes.get("/servers", "The servers the user belongs to", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(community.serversOf(call.user.id), wire::serverToJson));
    });
    routes.post("/servers", "Create a server", BodyKind::Json, [&](const SignedInCall& call) {
        auto body = parseObject(call.request);
        return jsonResponse(
            201, wire::serverToJson(community.createServer(call.user, requireString(body, "name"))));
    });
    routes.get("/servers/:serverId/channels", "Channels and categories the member may see",
               [&](const SignedInCall& call) {
                   // One call yields both lists, already cut down to what this user may see;
                   // nothing is filtered afterwards.
                   auto list = community.visibleChannels(call.param("serverId"), call.user.id);
                   return jsonResponse(200, wire::channelListToJson(list.channels, list.categories));
               });
    routes.post("/servers/:serverId/channels", "Create a channel", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // The body is read completely before the service is called, so a missing name
                    // is refused before a channel exists.
                    auto wanted = newChannelOf(parseObject(call.request));
                    return jsonResponse(201, wire::channelToJson(community.createChannel(
                                                 call.param("serverId"), call.user.id, wanted)));
                });
    routes.remove("/servers/:serverId/channels/:channelId", "Delete a channel",
                  [&](const SignedInCall& call) {
                      // Argument order is server, channel, caller; the category calls below follow
                      // the same pattern.
                      community.deleteChannel(call.param("serverId"), call.param("channelId"), call.user.id);
                      return successResponse();
                  });
    routes.post("/servers/:serverId/categories", "Create a category", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // `auto` makes a copy of the name. The parsed object is a temporary that is
                    // gone after this statement, so a reference into it would dangle.
                    auto name = requireString(parseObject(call.request), "name");
                    return jsonResponse(201, wire::categoryToJson(community.createCategory(
                                                 call.param("serverId"), call.user.id, name)));
                });
    routes.patch("/servers/:serverId/categories/:categoryId", "Rename a category", BodyKind::Json,
                 [&](const SignedInCall& call) {
                     auto name = requireString(parseObject(call.request), "name");
                     return jsonResponse(
                         200, wire::categoryToJson(community.renameCategory(
                                  call.param("serverId"), call.param("categoryId"), call.user.id, name)));
                 });
    routes.remove(
        "/servers/:serverId/categories/:categoryId",
        "Delete a category; its channels stay, below all categories", [&](const SignedInCall& call) {
            community.deleteCategory(call.param("serverId"), call.param("categoryId"), call.user.id);
            return successResponse();
        });
    routes.get(
        "/servers/:serverId/members", "A server's members with their roles", [&](const SignedInCall& call) {
            return jsonResponse(200, wire::listToJson(community.members(call.param("serverId"), call.user.id),
                                                      wire::memberToJson));
        });
    routes.get("/servers/:serverId/roles", "A server's roles", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(community.roles(call.param("serverId"), call.user.id), wire::roleToJson));
    });
    // Reachable signed out: the invite page shows what the link leads to before anyone signs in.
    router.add({"GET", "/servers/invite/:code", "What an invite leads to", BodyKind::None},
               [&](const http::Request&, const RouteParams& params) {
                   // This handler gets the bare request and parameters, not a `SignedInCall`, so
                   // the preview cannot depend on who asks.
                   return jsonResponse(200,
                                       wire::invitePreviewToJson(community.invitePreview(params.at("code"))));
               });
    routes.post("/servers/join/:code", "Join a server through an invite", BodyKind::None,
                [&](const SignedInCall& call) {
                    return jsonResponse(200,
                                        wire::serverToJson(community.join(call.param("code"), call.user.id)));
                });
    routes.post("/servers/:serverId/leave", "Leave a server", BodyKind::None, [&](const SignedInCall& call) {
        community.leave(call.param("serverId"), call.user.id);
        return successResponse();
    });
    routes.post("/servers/:serverId/channels/reorder", "Reorder channels of a category", BodyKind::Json,
                [&](const SignedInCall& call) {
                    // The list is built as an argument, so every entry has been read before any
                    // reordering starts; a bad third entry leaves the first two unapplied.
                    community.reorderChannels(call.param("serverId"), call.user.id,
                                              channelPlacesOf(parseObject(call.request)));
                    return successResponse();
                });
    routes.post("/servers/:serverId/categories/reorder", "Reorder a server's categories", BodyKind::Json,
                [&](const SignedInCall& call) {
                    community.reorderCategories(call.param("serverId"), call.user.id,
                                                categoryPlacesOf(parseObject(call.request)));
                    return successResponse();
                });
    // The parameter has no name because the result is the same for every caller; the route still
    // goes through `SignedInRoutes`.
    routes.get("/discover", "Public servers", [&](const SignedInCall&) {
        return jsonResponse(200, wire::listToJson(community.publicServers(), wire::discoveryEntryToJson));
    });
    routes.patch("/servers/:serverId/visibility", "List a server publicly or not", BodyKind::Json,
                 [&](const SignedInCall& call) {
                     // Required, unlike the flags in `newChannelOf`: a default of false would turn
                     // a body without the field into an order to unlist the server.
                     bool isPublic = requireBool(parseObject(call.request), "is_public");
                     community.setVisibility(call.param("serverId"), call.user.id, isPublic);
                     return successResponse();
                 });
    routes.get("/users", "All users", [&](const SignedInCall& call) {
        // `listToJson` is given a converter for one record, while `userToJson` also needs to know
        // about the e-mail address. The lambda fixes that choice to `Omit`, so addresses stay out
        // of the list, the caller's own included.
        return jsonResponse(200, wire::listToJson(community.users(call.user.id), [](const model::User& user) {
                                return wire::userToJson(user, wire::EmailField::Omit);
                            }));
    });
}

}  // namespace kestrun::api
