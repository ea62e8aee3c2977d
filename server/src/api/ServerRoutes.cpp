#include <boost/json/array.hpp>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/RecordJson.hpp"
#include "api/Routes.hpp"
#include "api/UserJson.hpp"
#include "domain/CommunityService.hpp"
#include "domain/DomainError.hpp"
#include "gateway/Gateway.hpp"

namespace kestrun::api {
namespace {

template <class Records, class ToJson>
http::Response listResponse(const Records& records, ToJson toJson) {
    boost::json::array list;
    for (const auto& record : records) list.push_back(toJson(record));
    return jsonResponse(200, list);
}

const char* const kBadOrder = "Die neue Reihenfolge ist unvollständig.";

}  // namespace

void addServerRoutes(Router& router, domain::AuthService& auth, domain::CommunityService& community,
                     gateway::Gateway& gateway) {
    router.add("GET", "/servers", [&](const http::Request& request, const RouteParams&) {
        return listResponse(community.serversOf(requireUser(auth, request).id), serverToJson);
    });
    router.add("POST", "/servers", [&](const http::Request& request, const RouteParams&) {
        model::User user = requireUser(auth, request);
        auto body = parseObject(request);
        model::Server server = community.createServer(user, requireString(body, "name"));
        gateway.membershipChanged(server.id, user.id, true);
        return jsonResponse(201, serverToJson(server));
    });
    router.add("GET", "/servers/:id/channels", [&](const http::Request& request, const RouteParams& params) {
        auto list = community.visibleChannels(params.at("id"), requireUser(auth, request).id);
        boost::json::array channels, categories;
        for (const auto& channel : list.channels) channels.push_back(channelToJson(channel));
        for (const auto& category : list.categories) categories.push_back(categoryToJson(category));
        return jsonResponse(200, boost::json::object{{"channels", channels}, {"categories", categories}});
    });
    router.add("POST", "/servers/:id/channels", [&](const http::Request& request, const RouteParams& params) {
        model::User user = requireUser(auth, request);
        auto body = parseObject(request);
        domain::NewChannel wanted;
        wanted.name = requireString(body, "name");
        if (body.contains("type")) wanted.type = requireString(body, "type");
        if (const auto* category = body.if_contains("category_id"); category && !category->is_null()) {
            wanted.category_id = requireString(body, "category_id");
        }
        wanted.is_announcement = optionalBool(body, "is_announcement").value_or(false);
        wanted.media_only = optionalBool(body, "media_only").value_or(false);
        model::Channel channel = community.createChannel(params.at("id"), user.id, wanted);
        gateway.channelCreated(channel);
        return jsonResponse(201, channelToJson(channel));
    });
    router.add("POST", "/servers/:id/categories",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   model::Category category =
                       community.createCategory(params.at("id"), user.id, requireString(body, "name"));
                   gateway.categoryCreated(category);
                   return jsonResponse(201, categoryToJson(category));
               });
    router.add("GET", "/servers/:id/members", [&](const http::Request& request, const RouteParams& params) {
        return listResponse(community.members(params.at("id"), requireUser(auth, request).id), memberToJson);
    });
    router.add("GET", "/servers/:id/roles", [&](const http::Request& request, const RouteParams& params) {
        return listResponse(community.roles(params.at("id"), requireUser(auth, request).id), roleToJson);
    });
    // Reachable signed out: the invite page shows what the link leads to before anyone signs in.
    router.add("GET", "/servers/invite/:code", [&](const http::Request&, const RouteParams& params) {
        model::Server server = community.invitePreview(params.at("code"));
        return jsonResponse(
            200, boost::json::object{{"id", server.id},
                                     {"name", server.name},
                                     {"description", server.description},
                                     {"icon", server.icon ? boost::json::value(*server.icon) : nullptr},
                                     {"member_count", server.member_count}});
    });
    router.add("POST", "/servers/join/:code", [&](const http::Request& request, const RouteParams& params) {
        model::User user = requireUser(auth, request);
        auto [server, joined] = community.join(params.at("code"), user.id);
        if (joined) gateway.membershipChanged(server.id, user.id, true);
        return jsonResponse(200, serverToJson(server));
    });
    router.add("POST", "/servers/:id/leave", [&](const http::Request& request, const RouteParams& params) {
        model::User user = requireUser(auth, request);
        community.leave(params.at("id"), user.id);
        gateway.membershipChanged(params.at("id"), user.id, false);
        return successResponse();
    });
    router.add("POST", "/servers/:id/channels/reorder",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   std::vector<store::CommunityRepository::ChannelPlace> places;
                   for (const auto& entry : requireArray(body, "channels")) {
                       if (!entry.is_object())
                           throw domain::DomainError(domain::ErrorKind::BadRequest, kBadOrder);
                       const auto& item = entry.as_object();
                       store::CommunityRepository::ChannelPlace place{requireString(item, "id"),
                                                                      requireInteger(item, "position")};
                       if (const auto* category = item.if_contains("category_id");
                           category && !category->is_null()) {
                           place.category_id = requireString(item, "category_id");
                       }
                       places.push_back(std::move(place));
                   }
                   community.reorderChannels(params.at("id"), user.id, places);
                   gateway.channelsReordered(params.at("id"), user.id);
                   return successResponse();
               });
    router.add("POST", "/servers/:id/categories/reorder",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   std::vector<std::pair<std::string, int>> positions;
                   for (const auto& entry : requireArray(body, "categories")) {
                       if (!entry.is_object())
                           throw domain::DomainError(domain::ErrorKind::BadRequest, kBadOrder);
                       const auto& item = entry.as_object();
                       positions.emplace_back(requireString(item, "id"), requireInteger(item, "position"));
                   }
                   community.reorderCategories(params.at("id"), user.id, positions);
                   gateway.categoriesReordered(params.at("id"), user.id);
                   return successResponse();
               });
    router.add("GET", "/discover", [&](const http::Request& request, const RouteParams&) {
        requireUser(auth, request);
        boost::json::array list;
        for (const auto& server : community.publicServers()) {
            list.push_back(
                boost::json::object{{"id", server.id},
                                    {"name", server.name},
                                    {"description", server.description},
                                    {"icon", server.icon ? boost::json::value(*server.icon) : nullptr},
                                    {"members", server.member_count},
                                    {"invite_code", server.invite_code}});
        }
        return jsonResponse(200, list);
    });
    router.add("PATCH", "/servers/:id/visibility",
               [&](const http::Request& request, const RouteParams& params) {
                   model::User user = requireUser(auth, request);
                   auto body = parseObject(request);
                   const auto* flag = body.if_contains("is_public");
                   if (flag == nullptr || !flag->is_bool()) {
                       throw domain::DomainError(domain::ErrorKind::BadRequest,
                                                 "Das Feld \"is_public\" muss wahr oder falsch sein.");
                   }
                   model::Server server = community.setVisibility(params.at("id"), user.id, flag->as_bool());
                   gateway.serverUpdated(server);
                   return successResponse();
               });
    router.add("GET", "/users", [&](const http::Request& request, const RouteParams&) {
        requireUser(auth, request);
        return listResponse(community.users(),
                            [](const model::User& user) { return userToJson(user, EmailField::Omit); });
    });
}

}  // namespace kestrun::api
