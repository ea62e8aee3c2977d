#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/AuditEntry.hpp"
#include "model/ServerAutomation.hpp"

namespace kestrun::store {

class Database;

// The audit log of every server.
class AuditRepository {
  public:
    explicit AuditRepository(Database& database) : database_(database) {}

    void record(const model::AuditEntry& entry);
    // The server's newest entries first, at most `limit`.
    std::vector<model::AuditEntry> newest(const std::string& serverId, int limit);
    // A page of the log as owners read it, newest first: at most `limit` entries, older than the entry
    // `before` when one is named (an entry of another server or none at all gives an empty page).
    std::vector<model::AuditLogLine> page(const std::string& serverId,
                                          const std::optional<std::string>& before, int limit);

    // The names the server's channels, categories, roles, webhooks, emojis and stickers have now, and those
    // of the users of `userIds` that still have an account, by id.
    std::map<std::string, std::string> currentNames(const std::string& serverId,
                                                    const std::vector<std::string>& userIds);

  private:
    Database& database_;
};

}  // namespace kestrun::store
