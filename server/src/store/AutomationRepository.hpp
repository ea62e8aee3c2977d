#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/ServerAutomation.hpp"

namespace kestrun::store {

class Database;

// Webhooks and the hashes of their tokens.
class WebhookRepository {
  public:
    explicit WebhookRepository(Database& database) : database_(database) {}

    // The channel's webhooks, oldest first.
    std::vector<model::Webhook> ofChannel(const std::string& channelId);
    std::optional<model::Webhook> find(const std::string& webhookId);
    // The webhook with the stored hash of its token, or none for an unknown webhook.
    std::optional<std::pair<model::Webhook, std::string>> withTokenHash(const std::string& webhookId);
    void insert(const model::Webhook& webhook, const std::string& tokenHash);
    // The old token's hash is overwritten: its address stops working at once.
    void setTokenHash(const std::string& webhookId, const std::string& tokenHash);
    void remove(const std::string& webhookId);

  private:
    Database& database_;
};

// Emojis on messages bound to roles.
class ReactionRoleRepository {
  public:
    explicit ReactionRoleRepository(Database& database) : database_(database) {}

    // The server's bindings, oldest first, with the names of their channel and role.
    std::vector<model::ReactionRole> ofServer(const std::string& serverId);
    std::optional<model::ReactionRole> find(const std::string& serverId, const std::string& bindingId);
    std::optional<model::ReactionRole> forReaction(const std::string& messageId, const std::string& emoji);
    // False when the message already binds the emoji.
    bool insert(const model::ReactionRole& binding);
    // Binds all pairs to the message at once, or none when one emoji is bound twice (answers false).
    bool insertAll(const std::vector<model::ReactionRole>& bindings);
    void remove(const std::string& bindingId);

  private:
    Database& database_;
};

class AutoModRepository {
  public:
    explicit AutoModRepository(Database& database) : database_(database) {}

    // None for a server whose rules were never set.
    std::optional<model::AutoModSettings> find(const std::string& serverId);
    void save(const std::string& serverId, const model::AutoModSettings& settings);

  private:
    Database& database_;
};

}  // namespace kestrun::store
