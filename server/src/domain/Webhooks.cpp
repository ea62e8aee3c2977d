/*
 * Manages the webhooks of text channels and takes in the posts sent through them. Managing calls
 * first establish that the user may manage the channel, then change the store, then write the
 * audit entry. A new token leaves only in the return value of create or renew, while the store
 * receives its hash. Posting involves no user: the token is checked against that hash, the post is
 * checked and paced, and the chat service turns it into a message.
 */
#include "domain/Webhooks.hpp"

#include <boost/url/parse.hpp>
#include <cmath>

#include "domain/AccessGuard.hpp"
#include "domain/ChatService.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/SharedLimit.hpp"
#include "domain/Validation.hpp"
#include "store/AutomationRepository.hpp"

namespace kestrun::domain {
namespace {

const char* const kWebhookNotFound = "Webhook nicht gefunden.";
constexpr std::size_t kMaxAvatarUrlLength = 2048;

std::string webhookName(const std::string& given) {
    // Trimming comes first, so a name of nothing but spaces is refused as missing.
    std::string name = trim(given);
    if (name.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib dem Webhook einen Namen.");
    checkOneLine(name);
    if (codePointCount(name) > Webhooks::kMaxNameLength)
        throw Refusal(RefusalKind::BadRequest, "Der Name darf höchstens 80 Zeichen lang sein.");
    return name;
}

// The display name and picture a post asks for: a name like a webhook's, a picture on http or https.
model::WebhookPost checkedPost(model::WebhookPost post) {
    if (post.username) {
        post.username = trim(*post.username);
        if (post.username->empty()) {
            // A blank display name is treated as if none had been given, not refused.
            post.username.reset();
        } else if (codePointCount(*post.username) > Webhooks::kMaxNameLength) {
            throw Refusal(RefusalKind::BadRequest, "Der Anzeigename darf höchstens 80 Zeichen lang sein.");
        } else {
            checkOneLine(*post.username);
        }
    }
    if (post.avatar_url) {
        std::string address = trim(*post.avatar_url);
        // The parsed result is a view into `address`, so that string must stay alive and unchanged
        // while it is read. This grammar takes neither relative references nor fragments, so an
        // address with "#" is refused.
        auto parsed = boost::urls::parse_absolute_uri(address);
        // The test of `parsed` must stay in front, as the scheme and host can only be read from a
        // successful parse.
        bool web = parsed && (parsed->scheme() == "https" || parsed->scheme() == "http") &&
                   !parsed->host().empty() && address.size() <= kMaxAvatarUrlLength;
        if (!web)
            throw Refusal(RefusalKind::BadRequest,
                          "Das Profilbild muss eine http- oder https-Adresse sein (höchstens 2048 Zeichen).");
        post.avatar_url = address;
    }
    return post;
}

// What the audit log keeps of an action on a webhook: which one, and in which channel.
boost::json::object auditDetails(const model::Webhook& webhook, const model::Channel& channel) {
    // Neither the token nor its hash goes into the log.
    return {{"webhookId", webhook.id},
            {"name", webhook.name},
            {"channelId", channel.id},
            {"channelName", channel.name}};
}
}  // namespace

Webhooks::Webhooks(store::Database& database, AccessGuard& access, ChatService& chat, SharedLimit& limits,
                   std::string publicUrl)
    : access_(access),
      chat_(chat),
      publicUrl_(std::move(publicUrl)),
      database_(database),
      audit_(database),
      limits_(limits) {
    while (!publicUrl_.empty() && publicUrl_.back() == '/') publicUrl_.pop_back();
}

model::Channel Webhooks::requireManagedChannel(const std::string& userId, const std::string& channelId) {
    // The right is checked before the channel type, so a user without it is refused before the
    // type matters.
    model::Channel channel =
        access_.requireChannelRight(channelId, userId, permission::MANAGE_CHANNELS).channel;
    if (channel.type != model::ChannelType::Text)
        throw Refusal(RefusalKind::BadRequest, "Webhooks gibt es nur in Textkanälen.");
    return channel;
}

std::vector<model::Webhook> Webhooks::list(const std::string& userId, const std::string& channelId) {
    store::WebhookRepository webhooks(database_);
    // Called for its refusal only; the channel it returns is not needed.
    requireManagedChannel(userId, channelId);
    return webhooks.ofChannel(channelId);
}

model::IssuedWebhook Webhooks::create(const std::string& userId, const std::string& channelId,
                                      const std::string& name) {
    store::WebhookRepository webhooks(database_);
    model::Channel channel = requireManagedChannel(userId, channelId);
    // Building the record also checks the name, so a bad one is refused before a token is made or
    // anything is stored.
    model::Webhook webhook{newUuid(), channel.server_id, channel.id,
                           userId,    webhookName(name), isoTimestamp()};
    if (webhooks.ofChannel(channel.id).size() >= kMaxPerChannel)
        throw Refusal(RefusalKind::BadRequest,
                      "Ein Kanal hat höchstens 10 Webhooks. Lösche erst einen, den du nicht mehr brauchst.");
    std::string token = newSecretToken();
    webhooks.insert(webhook, hashToken(token));
    // Recorded after the insert, so an insert that throws leaves no entry.
    audit_.record(channel.server_id, userId, model::AuditAction::WebhookCreated,
                  auditDetails(webhook, channel));
    // The address must be built before the return statement moves the webhook and token away.
    std::string url = addressOf(webhook, token);
    return {std::move(webhook), std::move(token), std::move(url)};
}

std::string Webhooks::addressOf(const model::Webhook& webhook, const std::string& token) const {
    return publicUrl_ + "/api/webhooks/" + webhook.id + "/" + token;
}

std::pair<model::Webhook, model::Channel> Webhooks::requireManagedWebhook(const std::string& userId,
                                                                          const std::string& webhookId) {
    auto webhook = store::WebhookRepository(database_).find(webhookId);
    // A user who cannot see the channel gets the same answer as for an unknown id, so the
    // webhook's existence is not given away. One who sees it but may not manage it is refused by
    // requireManagedChannel.
    if (!webhook || !access_.sees(webhook->channel_id, userId))
        throw Refusal(RefusalKind::NotFound, kWebhookNotFound);
    model::Channel channel = requireManagedChannel(userId, webhook->channel_id);
    return {std::move(*webhook), std::move(channel)};
}

model::IssuedWebhook Webhooks::renew(const std::string& userId, const std::string& webhookId) {
    auto [webhook, channel] = requireManagedWebhook(userId, webhookId);
    std::string token = newSecretToken();
    // Replacing the hash is what ends the old address, since post compares with the stored hash
    // only.
    store::WebhookRepository(database_).setTokenHash(webhook.id, hashToken(token));
    audit_.record(webhook.server_id, userId, model::AuditAction::WebhookRenewed,
                  auditDetails(webhook, channel));
    std::string url = addressOf(webhook, token);
    return {std::move(webhook), std::move(token), std::move(url)};
}

void Webhooks::remove(const std::string& userId, const std::string& webhookId) {
    auto [webhook, channel] = requireManagedWebhook(userId, webhookId);
    store::WebhookRepository(database_).remove(webhook.id);
    // The details come from the copies loaded above, so they are still available once the webhook
    // is removed.
    audit_.record(webhook.server_id, userId, model::AuditAction::WebhookDeleted,
                  auditDetails(webhook, channel));
}

model::Message Webhooks::post(const std::string& webhookId, const std::string& token,
                              const model::WebhookPost& post) {
    store::WebhookRepository webhooks(database_);
    auto stored = webhooks.withTokenHash(webhookId);
    // The given token is hashed first because only hashes are stored. A wrong token is refused
    // before the pacing below, so it uses up none of the webhook's posts.
    if (!stored || !sameSecret(hashToken(token), stored->second))
        throw Refusal(RefusalKind::NotFound, kWebhookNotFound);
    const model::Webhook& webhook = stored->first;
    // Checked before the post is counted, so a bad name or picture does not cost one of the 30
    // posts a minute.
    model::WebhookPost checked = checkedPost(post);
    auto admission = limits_.admit("webhook/" + webhook.id, std::chrono::minutes(1), kPostsPerMinute);
    if (!admission.admitted) {
        double seconds = std::chrono::duration<double>(admission.count.until_fewer).count();
        // Rounded up so that the caller does not return too early: 12.3 s becomes 13. The lower
        // bound of 1 covers a wait of zero.
        throw Refusal::tooMany("Zu viele Nachrichten über diesen Webhook. Bitte warte kurz.",
                               std::max(1, static_cast<int>(std::ceil(seconds))));
    }
    return chat_.postFromWebhook(webhook, checked);
}

}  // namespace kestrun::domain
