#pragma once

#include <string>
#include <utility>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "model/Community.hpp"
#include "model/Messages.hpp"
#include "model/ServerAutomation.hpp"
#include "store/AutomationRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChatService;
class SharedLimit;

// Addresses through which outside programs post into a text channel. Managing them takes MANAGE_CHANNELS in
// the channel. The address's token is 256 random bits, answered once when the webhook is made; only its
// hash is kept. Posting through an address needs nothing but the token, and is paced per webhook: at most
// 30 posts within any minute, counted in `limits`, which all nodes share.
class Webhooks {
  public:
    static constexpr std::size_t kMaxPerChannel = 10;
    static constexpr std::size_t kMaxNameLength = 80;
    static constexpr int kPostsPerMinute = 30;

    // `publicUrl`: where users reach this server; the addresses begin with it.
    Webhooks(store::Database& database, AccessGuard& access, ChatService& chat, SharedLimit& limits,
             std::string publicUrl);

    std::vector<model::Webhook> list(const std::string& userId, const std::string& channelId);
    model::IssuedWebhook create(const std::string& userId, const std::string& channelId,
                                const std::string& name);
    // A new token, answered once like the first: the old address stops working at once.
    model::IssuedWebhook renew(const std::string& userId, const std::string& webhookId);
    void remove(const std::string& userId, const std::string& webhookId);
    // Refuses an unknown webhook or a wrong token alike, as not found.
    model::Message post(const std::string& webhookId, const std::string& token,
                        const model::WebhookPost& post);

  private:
    model::Channel requireManagedChannel(const std::string& userId, const std::string& channelId);
    // The webhook with its channel, for one who manages that channel; not found for one who does not see it.
    std::pair<model::Webhook, model::Channel> requireManagedWebhook(const std::string& userId,
                                                                    const std::string& webhookId);
    std::string addressOf(const model::Webhook& webhook, const std::string& token) const;

    AccessGuard& access_;
    ChatService& chat_;
    std::string publicUrl_;
    store::WebhookRepository webhooks_;
    AuditTrail audit_;
    SharedLimit& limits_;
};

}  // namespace kestrun::domain
