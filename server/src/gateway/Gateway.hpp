#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "domain/AuthService.hpp"
#include "domain/ChatService.hpp"
#include "domain/CommunityService.hpp"
#include "gateway/Hub.hpp"
#include "http/WebSocket.hpp"

namespace kestrun::ops {
class Metrics;
}

namespace kestrun::gateway {

class Session;

// The live side of the chat at "/ws": authenticates connections, applies the frames they send, and tells
// every connection what it may see. REST handlers report their changes here so connections learn of them.
class Gateway {
  public:
    Gateway(domain::AuthService& auth, domain::CommunityService& community, domain::ChatService& chat,
            std::vector<std::string> allowedOrigins, ops::Metrics& metrics);
    ~Gateway();

    // Accepts an upgrade from an admitted origin (or from a client that sends none, which is no browser).
    std::shared_ptr<http::SocketSession> accept(const http::Request& upgrade,
                                                std::shared_ptr<http::SocketConnection> connection);

    void channelCreated(const model::Channel& channel);
    void categoryCreated(const model::Category& category);
    void membershipChanged(const std::string& serverId, const std::string& userId, bool joined);
    // The order changed; the member who changed it has it already.
    void channelsReordered(const std::string& serverId, const std::string& byUserId);
    void categoriesReordered(const std::string& serverId, const std::string& byUserId);
    void serverUpdated(const model::Server& server);
    // The server's member list changed (a nickname, a role): clients showing it reload it.
    void membersChanged(const std::string& serverId);
    // A moderator removed the member; `frameType` ("member_kicked" or "member_banned") tells them so.
    void memberRemoved(const std::string& serverId, const std::string& userId, const std::string& frameType);
    void channelUpdated(const model::Channel& channel);
    // Changes of a message that reach everyone who may see its channel.
    void reactionsChanged(const model::Channel& channel, const model::Message& message);
    void pollChanged(const model::Channel& channel, const model::Message& message);
    void pinChanged(const model::Channel& channel, const std::string& messageId, bool pinned);

    std::size_t sessionCount() const { return hub_.sessionCount(); }

  private:
    friend class Session;
    void handle(Session& session, const std::string& text);
    void closed(Session& session);

    void authenticate(Session& session, const std::string& token);
    void joinChannel(Session& session, const std::string& channelId);
    void joinDm(Session& session, const std::string& partnerId);
    void sendMessage(Session& session, const std::string& content, const std::optional<std::string>& replyTo,
                     const std::optional<model::Attachment>& attachment);
    void createPoll(Session& session, const domain::NewPoll& poll);
    void editMessage(Session& session, const std::string& messageId, const std::string& content);
    void deleteMessage(Session& session, const std::string& messageId);
    void typing(Session& session);
    void sendDm(Session& session, const std::string& content, const std::optional<std::string>& replyTo,
                const std::optional<model::Attachment>& attachment);
    void voiceJoin(Session& session, const std::string& channelId);
    void voiceLeave(const std::string& userId);

    void publishMessage(const domain::SentMessage& sent, const model::Channel& channel);
    void publishChange(const domain::MessageChange& change, const Frame& frame);
    void refuse(Session& session, const domain::ChatRefusal& refusal, const std::string& channelId);

    domain::AuthService& auth_;
    domain::CommunityService& community_;
    domain::ChatService& chat_;
    std::vector<std::string> allowedOrigins_;
    ops::Metrics& metrics_;
    Hub hub_;

    struct VoicePresence {
        std::string serverId;
        std::string channelId;
    };
    std::mutex voiceMutex_;
    std::map<std::string, VoicePresence> voice_;  // by user id
};

}  // namespace kestrun::gateway
