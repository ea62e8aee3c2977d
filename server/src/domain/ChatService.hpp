#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/CommunityService.hpp"
#include "domain/DomainError.hpp"
#include "media/UploadStore.hpp"
#include "model/Messages.hpp"
#include "store/MessageRepository.hpp"

namespace kestrun::domain {

// A chat action the sender may not take right now. `kind` tells which refusal frame describes it.
class ChatRefusal : public DomainError {
  public:
    enum class Kind { NotAllowed, SlowMode, Timeout, DirectMessage, VoiceFull };
    ChatRefusal(Kind which, const std::string& germanMessage)
        : DomainError(ErrorKind::Forbidden, germanMessage), refusal(which) {}
    Kind refusal;
    int retry_after_seconds = 0;
    std::optional<std::string> until;
};

struct SentMessage {
    model::Message message;
    // Members named with "@name" in another letter case than theirs, the author left out (see `store`).
    std::vector<std::string> mentioned_user_ids;
};

// A changed or deleted message and where it lives: a channel, or the conversation of two users.
struct MessageChange {
    std::string message_id;
    std::optional<model::Channel> channel;
    std::pair<std::string, std::string> conversation;  // sender and receiver of a direct message
    std::string content;
    std::string edited_at;
};

struct NewPoll {
    std::string question;
    std::vector<std::string> options;
    bool allow_multiple = false;
    bool anonymous = false;
    std::optional<double> duration_hours;
    std::optional<std::string> reply_to;
};

// Messages in channels and conversations with every rule a sender must follow: rights, announcement channels,
// timeouts, slow mode, content limits, voice limits.
class ChatService {
  public:
    static constexpr int kHistoryLimit = 100;
    static constexpr std::size_t kMaxContentLength = 4000;

    ChatService(store::Database& database, CommunityService& community, const media::UploadStore& uploads);

    // The channel the user may read messages of; refuses channels it may not see.
    model::Channel readableChannel(const std::string& userId, const std::string& channelId);
    std::vector<model::Message> history(const model::Channel& channel);
    SentMessage send(const model::User& author, const std::string& channelId, const std::string& content,
                     const std::optional<std::string>& replyTo,
                     const std::optional<model::Attachment>& attachment);
    SentMessage createPoll(const model::User& author, const std::string& channelId, const NewPoll& poll);
    MessageChange edit(const model::User& editor, const std::string& messageId, const std::string& content);
    MessageChange remove(const model::User& remover, const std::string& messageId);

    std::vector<model::DirectMessage> directHistory(const std::string& userId, const std::string& partnerId);
    model::DirectMessage sendDirect(const model::User& sender, const std::string& receiverId,
                                    const std::string& content, const std::optional<std::string>& replyTo,
                                    const std::optional<model::Attachment>& attachment);

    // Refuses entering a voice channel the user may not see, or one that is full for the user.
    model::Channel checkVoiceJoin(const std::string& userId, const std::string& channelId,
                                  int occupantsWithoutUser);

  private:
    model::Channel writableChannel(const model::User& author, const std::string& channelId);
    model::Message newMessage(const model::User& author, const model::Channel& channel, std::string content,
                              const std::optional<std::string>& replyTo);
    SentMessage store(model::Message message, const model::Channel& channel, const std::string& authorId);

    void checkAttachment(const std::optional<model::Attachment>& attachment, ChatRefusal::Kind refusal) const;

    CommunityService& community_;
    const media::UploadStore& uploads_;
    store::MessageRepository messages_;
    store::UserRepository users_;
    std::mutex slowModeMutex_;
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> lastSent_;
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
