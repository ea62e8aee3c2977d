#pragma once

#include <string>

#include "domain/AuditTrail.hpp"
#include "model/ServerAutomation.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class SharedLimit;

// A server's automatic moderation: a word filter and a limit on how many messages a member sends within a
// window. The owner is exempt. Reading and changing the rules takes ADMINISTRATOR (the owner holds it).
class AutoMod {
  public:
    // The spam limit counts each member's messages in `limits`, which all nodes share.
    AutoMod(store::Database& database, AccessGuard& access, SharedLimit& limits);

    model::AutoModSettings settings(const std::string& userId, const std::string& serverId);
    model::AutoModSettings save(const std::string& userId, const std::string& serverId,
                                const model::AutoModSettings& settings);

    // Refuses a new message of the author that the rules block and counts it otherwise, so that a
    // blocked message never counts against its sender.
    // `exempt`: the author owns the server.
    void screenNewMessage(const std::string& serverId, const std::string& authorId, bool exempt,
                          const std::string& content);
    // Refuses an edit to a text that holds a banned word.
    void screenEdit(const std::string& serverId, bool exempt, const std::string& content);

  private:
    model::AutoModSettings rulesOf(const std::string& serverId);
    void checkWords(const model::AutoModSettings& rules, const std::string& content);

    AccessGuard& access_;
    store::Database& database_;
    AuditTrail audit_;
    SharedLimit& limits_;
};

}  // namespace kestrun::domain
