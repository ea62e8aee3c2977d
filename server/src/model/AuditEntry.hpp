#pragma once

#include <optional>
#include <string>

namespace kestrun::model {

// One line of a server's audit log.
struct AuditEntry {
    std::string id;
    std::string server_id;
    std::optional<std::string> actor_id;  // empty once the actor's account is gone
    std::string action;                   // e.g. "channel_deleted"
    std::string details;                  // a JSON object
    std::string created_at;
};

}  // namespace kestrun::model
