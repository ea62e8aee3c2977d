#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrun::model {

// An address through which an outside program posts into one text channel. The token is known only in
// the answer that made the webhook; the store keeps its hash.
struct Webhook {
    std::string id;
    std::string server_id;
    std::string channel_id;
    std::string creator_id;
    std::string name;
    std::string created_at;
};

// A new webhook with its secret token and its full address, answered once.
struct IssuedWebhook {
    Webhook webhook;
    std::string token;
    std::string url;
};

// A message as an outside program posts it through a webhook: the display name and picture apply to this
// message only.
struct WebhookPost {
    std::string content;
    std::optional<std::string> username;
    std::optional<std::string> avatar_url;
};

// An emoji on a message bound to a role, with the names the list shows.
struct ReactionRole {
    std::string id;
    std::string server_id;
    std::string channel_id;
    std::string message_id;
    std::string emoji;
    std::string role_id;
    std::string creator_id;
    std::string created_at;
    std::string channel_name;
    std::string role_name;
    std::string role_color;
};

struct ReactionRolePair {
    std::string emoji;
    std::string role_id;
};

struct AutoModSettings {
    bool enabled = false;
    std::vector<std::string> banned_words;
    bool spam_enabled = false;
    int spam_threshold = 5;
    int spam_window_seconds = 5;
};

// One line of the audit log as owners read it: who acted, by name.
struct AuditLogLine {
    std::string id;
    std::string action;
    std::string username;  // empty once the actor's account is gone
    std::string details;   // a JSON object
    std::string created_at;
    // What the details name by id, by the name it has now; an id missing here names something gone.
    std::map<std::string, std::string> names;
};

}  // namespace kestrun::model
