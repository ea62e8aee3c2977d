/*
 * Registers the HTTP routes for a server's audit log, webhooks, reaction roles and AutoMod
 * settings. The handlers turn path, query and JSON body into domain values, hand them to a service
 * and answer in JSON; input of the wrong form ends in a Refusal. All but one route go through
 * SignedInRoutes, so the service learns who is asking; posting through a webhook is registered on
 * the router itself. The handlers hold references to the services, which must therefore live as
 * long as the routes do.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/QueryValue.hpp"
#include "api/Routes.hpp"
#include "domain/AuditLog.hpp"
#include "domain/AutoMod.hpp"
#include "domain/ReactionRoles.hpp"
#include "domain/Refusal.hpp"
#include "domain/Webhooks.hpp"
#include "wire/AutomationJson.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

using domain::Refusal;
using domain::RefusalKind;

// Gives nothing when the query has no limit, which leaves the page size to the audit log. Only the
// form is checked here, not the range: "-5" is passed on as -5.
std::optional<int> pageLimitOf(const std::string& query) {
    auto text = queryValue(query, "limit");
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        int limit = std::stoi(*text, &used);
        // stoi stops at the first character it cannot use: "20x" gives 20 with used at 2 of 3
        // characters, and this comparison keeps it from passing as 20.
        if (used == text->size()) return limit;
    } catch (const std::exception&) {
    }
    // Reached by trailing characters as well as by stoi's exceptions for text without a number or
    // a number too large for int, so each gets the same refusal.
    throw Refusal(RefusalKind::BadRequest, "Die Seitengröße muss eine ganze Zahl sein.");
}

// Lays the sent fields over the settings passed in. A field that is left out or null keeps its
// value, except banned_words, where null is refused because it is not a list. The settings are a
// copy, so a refusal halfway through leaves the caller's unchanged.
model::AutoModSettings autoModSettingsOf(const boost::json::object& body, model::AutoModSettings settings) {
    if (auto enabled = optionalBool(body, "enabled")) settings.enabled = *enabled;
    if (body.contains("banned_words")) {
        // The sent list replaces the old one as a whole, so an empty list removes all words and a
        // client that adds one word must send the others too.
        settings.banned_words.clear();
        for (const auto& word : requireArray(body, "banned_words")) {
            if (!word.is_string())
                throw Refusal(RefusalKind::BadRequest,
                              "Das Feld \"banned_words\" muss eine Liste von Texten sein.");
            settings.banned_words.emplace_back(word.as_string());
        }
    }
    if (auto spam = optionalBool(body, "spam_enabled")) settings.spam_enabled = *spam;
    // The two spam numbers may come as a number or as text: 5 and "5" both give 5.
    if (auto threshold = optionalIntegerOrText(body, "spam_threshold")) settings.spam_threshold = *threshold;
    if (auto window = optionalIntegerOrText(body, "spam_window_seconds"))
        settings.spam_window_seconds = *window;
    return settings;
}

}  // namespace

void addAutomationRoutes(Router& router, domain::AuthService& auth, domain::Webhooks& webhooks,
                         domain::ReactionRoles& reactionRoles, domain::AutoMod& autoMod,
                         domain::AuditLog& auditLog) {
    SignedInRoutes routes(router, auth);

    routes.get("/servers/:id/audit-log", "A server's audit log, newest first", [&](const SignedInCall& call) {
        const std::string& query = call.request.query;
        return jsonResponse(
            200, wire::listToJson(auditLog.page(call.user.id, call.param("id"), queryValue(query, "before"),
                                                pageLimitOf(query)),
                                  wire::auditLogLineToJson));
    });

    routes.get("/channels/:channelId/webhooks", "A channel's webhooks", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(webhooks.list(call.user.id, call.param("channelId")), wire::webhookToJson));
    });
    routes.post(
        "/channels/:channelId/webhooks", "Create a webhook", BodyKind::Json, [&](const SignedInCall& call) {
            auto body = parseObject(call.request);
            // A missing name goes on as blank text, so the webhook service decides what to make of
            // it; a name that is not text is refused before create is called.
            return jsonResponse(
                201, wire::issuedWebhookToJson(webhooks.create(call.user.id, call.param("channelId"),
                                                               optionalString(body, "name").value_or(""))));
        });
    // This path also fits the pattern "/webhooks/:webhookId/:token" below, with "renew" in the
    // token's place; it is registered first.
    routes.post("/webhooks/:webhookId/renew", "Give a webhook a new address; the old one stops working",
                BodyKind::None, [&](const SignedInCall& call) {
                    return jsonResponse(200, wire::issuedWebhookToJson(
                                                 webhooks.renew(call.user.id, call.param("webhookId"))));
                });
    routes.remove("/webhooks/:webhookId", "Delete a webhook", [&](const SignedInCall& call) {
        webhooks.remove(call.user.id, call.param("webhookId"));
        return successResponse();
    });
    // The address outside programs post to: the token in it is the only key.
    router.add({"POST", "/webhooks/:webhookId/:token", "Post a message through a webhook", BodyKind::Json},
               [&](const http::Request& request, const RouteParams& params) {
                   auto body = parseObject(request);
                   // The braces evaluate from left to right, so missing content is reported before
                   // a username or avatar_url of the wrong type.
                   model::WebhookPost post{requireString(body, "content"), optionalString(body, "username"),
                                           optionalString(body, "avatar_url")};
                   model::Message message = webhooks.post(params.at("webhookId"), params.at("token"), post);
                   return jsonResponse(200, wire::messageToJson(message, ""));
               });

    // Needed only while the routes are registered. The handlers capture by reference and run after
    // this function has returned, so none of them may read this string.
    const std::string bindings = "/servers/:id/reaction-roles";
    routes.get(bindings, "A server's reaction roles", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(reactionRoles.list(call.user.id, call.param("id")),
                                                  wire::reactionRoleToJson));
    });
    routes.post(bindings, "Bind a reaction to a role", BodyKind::Json, [&](const SignedInCall& call) {
        auto body = parseObject(call.request);
        // Missing ids and a missing emoji reach the service as blanks, which leaves it to judge
        // them; only a wrong type is refused here.
        reactionRoles.bind(call.user.id, call.param("id"), optionalString(body, "channelId").value_or(""),
                           optionalString(body, "messageId").value_or(""),
                           optionalString(body, "emoji").value_or(""),
                           optionalString(body, "roleId").value_or(""));
        return successResponse();
    });
    routes.post(bindings + "/post", "Post a message with reaction roles", BodyKind::Json,
                [&](const SignedInCall& call) {
                    auto body = parseObject(call.request);
                    std::vector<model::ReactionRolePair> pairs;
                    // Without the field the list stays empty and still goes to the service. An
                    // explicit null counts as present and is refused, since it is not a list.
                    if (body.contains("pairs")) {
                        for (const auto& entry : requireArray(body, "pairs")) {
                            // The second argument only opens the refusal text, here "pairs ist
                            // unvollständig."; it looks nothing up.
                            const auto& pair = requireObject(entry, "pairs");
                            pairs.push_back({optionalString(pair, "emoji").value_or(""),
                                             optionalString(pair, "roleId").value_or("")});
                        }
                    }
                    reactionRoles.post(call.user, call.param("id"),
                                       optionalString(body, "channelId").value_or(""),
                                       optionalString(body, "content").value_or(""), pairs);
                    return successResponse();
                });
    routes.remove(bindings + "/:reactionRoleId", "Remove a reaction role", [&](const SignedInCall& call) {
        reactionRoles.remove(call.user.id, call.param("id"), call.param("reactionRoleId"));
        return successResponse();
    });

    routes.get("/servers/:id/automod", "A server's AutoMod settings", [&](const SignedInCall& call) {
        return jsonResponse(200,
                            wire::autoModSettingsToJson(autoMod.settings(call.user.id, call.param("id"))));
    });
    routes.add({"PUT", "/servers/:id/automod", "Change a server's AutoMod settings", BodyKind::Json},
               [&](const SignedInCall& call) {
                   auto body = parseObject(call.request);
                   const std::string& serverId = call.param("id");
                   // The current settings are read first because the body may name just some
                   // fields: {"enabled": false} changes that flag, and save receives the others as
                   // they were read.
                   model::AutoModSettings wanted =
                       autoModSettingsOf(body, autoMod.settings(call.user.id, serverId));
                   // The answer shows what save returns, not the settings that were asked for.
                   return jsonResponse(
                       200, wire::autoModSettingsToJson(autoMod.save(call.user.id, serverId, wanted)));
               });
}

}  // namespace kestrun::api
