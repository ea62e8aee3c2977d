#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "domain/SharedLimit.hpp"
#include "domain/UsageLimits.hpp"
#include "media/UploadStore.hpp"
#include "model/Community.hpp"
#include "model/Messages.hpp"
#include "model/ServerAutomation.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class AutoMod;
class ChangeSink;

// Messages in channels and conversations with every rule a sender must follow: rights, announcement channels,
// timeouts, slow mode, content limits. Every stored message or change is announced to the change sink.
class ChatService {
  public:
    static constexpr int kHistoryLimit = 100;
    // How many missed messages a client that comes back gets at most; after a longer absence it gets the
    // newest history and reads further back on its own.
    static constexpr int kMissedLimit = 10 * kHistoryLimit;
    static constexpr std::size_t kMaxContentLength = 4000;

    // Slow mode counts each member's messages per channel in `limits`, which all nodes share; `usage` counts
    // each sender's messages anywhere, channels and conversations alike.
    ChatService(store::Database& database, AccessGuard& access, ChangeSink& changes,
                const media::UploadStore& uploads, AutoMod& autoMod, SharedLimit& limits, UsageLimits& usage);

    // The channel the user may read messages of; refuses channels it may not see.
    model::Channel readableChannel(const std::string& userId, const std::string& channelId);
    std::vector<model::Message> history(const model::Channel& channel);
    // Every message of the channel after `lastSeenId`, oldest first; nullopt when more than `kMissedLimit`
    // were sent since or the channel no longer holds that message, so that only a history can answer.
    std::optional<std::vector<model::Message>> missedSince(const model::Channel& channel,
                                                           const std::string& lastSeenId);
    model::Message send(const model::User& author, const std::string& channelId, const std::string& content,
                        const std::optional<std::string>& replyTo,
                        const std::optional<model::Attachment>& attachment);
    // A message an outside program posts through the webhook; no member's rules apply to it.
    model::Message postFromWebhook(const model::Webhook& webhook, const model::WebhookPost& post);
    model::Message createPoll(const model::User& author, const std::string& channelId,
                              const model::NewPoll& poll);
    void edit(const model::User& editor, const std::string& messageId, const std::string& content);
    void remove(const model::User& remover, const std::string& messageId);

    std::vector<model::DirectMessage> directHistory(const std::string& userId, const std::string& partnerId);
    // As `missedSince`, for the conversation of the two users.
    std::optional<std::vector<model::DirectMessage>> missedDirectSince(const std::string& userId,
                                                                       const std::string& partnerId,
                                                                       const std::string& lastSeenId);
    // Refuses unless the receiver takes messages from the sender: their privacy setting, and no block in
    // either direction.
    model::DirectMessage sendDirect(const model::User& sender, const std::string& receiverId,
                                    const std::string& content, const std::optional<std::string>& replyTo,
                                    const std::optional<model::Attachment>& attachment);

    // A voice channel the user may see; refuses any other.
    model::VoiceEntry voiceChannel(const std::string& userId, const std::string& channelId);

  private:
    // A channel the author may write in now, and whether slow mode paces the author there.
    struct WritableChannel {
        model::Channel channel;
        bool paced = false;
    };
    WritableChannel writableChannel(const model::User& author, const std::string& channelId);
    model::Message newMessage(const model::User& author, const model::Channel& channel, std::string content,
                              const std::optional<std::string>& replyTo);
    // Refuses what the server's automatic moderation blocks; counts the message otherwise.
    void screen(const model::Channel& channel, const std::string& authorId, const std::string& content);
    model::Message store(model::Message message, const WritableChannel& target, const std::string& authorId);
    std::vector<std::string> mentionedElsewise(const model::Message& message, const model::Channel& channel,
                                               const std::string& authorId);

    void checkReceiverAdmits(const model::User& sender, const std::string& receiverId);
    void checkAttachment(const std::optional<model::Attachment>& attachment) const;

    AccessGuard& access_;
    ChangeSink& changes_;
    const media::UploadStore& uploads_;
    AutoMod& autoMod_;
    store::Database& database_;
    AuditTrail audit_;
    SharedLimit& limits_;
    UsageLimits& usage_;
};

// A file reference a client may attach: a file in our upload store with sane metadata.
bool acceptableAttachment(const model::Attachment& attachment, const media::UploadStore& uploads);

// An "http://" or "https://" address alone, of a ".gif" file or on the Tenor or GIPHY picture services: what
// the GIF picker sends.
bool isGifAddress(const std::string& content);

// What a media-only channel asks of a message: an attached image or video (by the stored file's type, not
// the client's word), or a GIF address as the text.
bool carriesMedia(const std::string& content, const std::optional<model::Attachment>& attachment,
                  const media::UploadStore& uploads);

// The names written as "@name" in a text, in order of appearance.
std::vector<std::string> mentionedNames(const std::string& content);

}  // namespace kestrun::domain
