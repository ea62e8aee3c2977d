#include <boost/json/array.hpp>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/DomainError.hpp"
#include "domain/PreferenceService.hpp"

namespace kestrun::api {
void addPreferenceRoutes(Router& router, domain::AuthService& auth, domain::PreferenceService& preferences) {
    router.add("GET", "/mutes", [&](const http::Request& request, const RouteParams&) {
        auto mutes = preferences.mutes(requireUser(auth, request).id);
        boost::json::array channels, servers;
        for (const auto& level : mutes.channels) {
            channels.push_back(boost::json::object{{"channel_id", level.channel_id},
                                                   {"level", level.level},
                                                   {"until", textOrNull(level.until)}});
        }
        for (const auto& id : mutes.servers) servers.push_back(boost::json::string(id));
        return jsonResponse(200, boost::json::object{{"channels", channels}, {"servers", servers}});
    });
    router.add("POST", "/channels/:id/mute", [&](const http::Request& request, const RouteParams& params) {
        model::User user = requireUser(auth, request);
        auto body = parseObject(request);
        std::optional<std::string> until;
        if (const auto* value = body.if_contains("until"); value && !value->is_null()) {
            until = requireString(body, "until");
        }
        preferences.setChannelLevel(user.id, params.at("id"), requireString(body, "level"), until);
        return successResponse();
    });
    router.add("DELETE", "/channels/:id/mute", [&](const http::Request& request, const RouteParams& params) {
        preferences.clearChannelLevel(requireUser(auth, request).id, params.at("id"));
        return successResponse();
    });
    router.add("POST", "/servers/:id/mute", [&](const http::Request& request, const RouteParams& params) {
        preferences.muteServer(requireUser(auth, request).id, params.at("id"), true);
        return successResponse();
    });
    router.add("DELETE", "/servers/:id/mute", [&](const http::Request& request, const RouteParams& params) {
        preferences.muteServer(requireUser(auth, request).id, params.at("id"), false);
        return successResponse();
    });
    router.add("GET", "/bookmarks", [&](const http::Request& request, const RouteParams&) {
        boost::json::array list;
        for (const auto& bookmark : preferences.bookmarks(requireUser(auth, request).id)) {
            list.push_back(boost::json::object{{"id", bookmark.id},
                                               {"message_id", bookmark.message_id},
                                               {"server_id", bookmark.server_id},
                                               {"channel_id", bookmark.channel_id},
                                               {"channel_name", bookmark.channel_name},
                                               {"username", bookmark.username},
                                               {"avatar", textOrNull(bookmark.avatar)},
                                               {"content", bookmark.content},
                                               {"msg_created_at", bookmark.msg_created_at},
                                               {"note", textOrNull(bookmark.note)}});
        }
        return jsonResponse(200, list);
    });
    router.add("GET", "/dms/recent", [&](const http::Request& request, const RouteParams&) {
        boost::json::array list;
        for (const auto& conversation : preferences.recentConversations(requireUser(auth, request).id)) {
            list.push_back(boost::json::object{{"other_id", conversation.other_id},
                                               {"username", conversation.username},
                                               {"avatar", textOrNull(conversation.avatar)},
                                               {"last_message", conversation.last_message},
                                               {"last_message_at", conversation.last_message_at},
                                               {"last_sender_id", conversation.last_sender_id}});
        }
        return jsonResponse(200, list);
    });
    // Servers have no stickers yet: nothing can add one, so every user's list is empty.
    router.add("GET", "/stickers/available", [&](const http::Request& request, const RouteParams&) {
        requireUser(auth, request);
        return jsonResponse(200, boost::json::array{});
    });
}

}  // namespace kestrun::api
