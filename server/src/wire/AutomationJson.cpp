/*
 * Builds the JSON of webhooks, reaction roles, auto-moderation settings and audit log lines,
 * mostly by copying record fields under fixed keys. A new webhook starts from its listed form and
 * then gets its token and address; an audit line's details are stored as text and parsed first.
 */
#include "wire/AutomationJson.hpp"

#include <boost/json/parse.hpp>

namespace kestrun::wire {

boost::json::object webhookToJson(const model::Webhook& webhook) {
    // `token` and `url` are null rather than absent, so listed and new webhooks have the same
    // keys.
    return {{"id", webhook.id},
            {"name", webhook.name},
            {"token", nullptr},
            {"url", nullptr},
            {"channel_id", webhook.channel_id},
            {"created_at", webhook.created_at}};
}

boost::json::object issuedWebhookToJson(const model::IssuedWebhook& issued) {
    boost::json::object json = webhookToJson(issued.webhook);
    json["token"] = issued.token;
    json["url"] = issued.url;
    return json;
}

boost::json::object reactionRoleToJson(const model::ReactionRole& binding) {
    return {{"id", binding.id},
            {"emoji", binding.emoji},
            {"channel_id", binding.channel_id},
            {"channel_name", binding.channel_name},
            {"message_id", binding.message_id},
            {"role_id", binding.role_id},
            {"role_name", binding.role_name},
            {"role_color", binding.role_color}};
}

boost::json::object autoModSettingsToJson(const model::AutoModSettings& settings) {
    boost::json::array words;
    for (const auto& word : settings.banned_words) words.emplace_back(word);
    return {{"enabled", settings.enabled},
            {"banned_words", std::move(words)},
            {"spam_enabled", settings.spam_enabled},
            {"spam_threshold", settings.spam_threshold},
            {"spam_window_seconds", settings.spam_window_seconds}};
}

boost::json::object auditLogLineToJson(const model::AuditLogLine& line) {
    boost::system::error_code error;
    // With an error code, malformed text does not throw. Such text, and valid JSON that is no
    // object, such as `[1]`, becomes `{}`, so `details` is an object in every answer.
    boost::json::value details = boost::json::parse(line.details, error);
    if (error || !details.is_object()) details = boost::json::object{};
    boost::json::object names;
    // Keyed by id, so a reader can look up the name of an id; without names this is `{}`.
    for (const auto& [id, name] : line.names) names[id] = name;
    return {{"id", line.id},
            {"action", line.action},
            {"username", line.username},
            {"details", std::move(details)},
            {"created_at", line.created_at},
            {"names", std::move(names)}};
}

}  // namespace kestrun::wire
