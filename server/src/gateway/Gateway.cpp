#include "gateway/Gateway.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "api/RecordJson.hpp"
#include "api/UserJson.hpp"
#include "gateway/FrameJson.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::gateway {
namespace {

std::optional<std::string> textField(const boost::json::object& frame, const char* key) {
    const boost::json::value* value = frame.if_contains(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string(value->as_string());
}

// An optional id: null or absent is nullopt; a field of another kind makes the frame invalid.
bool optionalText(const boost::json::object& frame, const char* key, std::optional<std::string>& out) {
    const boost::json::value* value = frame.if_contains(key);
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_string()) return false;
    out = std::string(value->as_string());
    return true;
}

bool flagField(const boost::json::object& frame, const char* key) {
    const boost::json::value* value = frame.if_contains(key);
    return value != nullptr && value->is_bool() && value->as_bool();
}

// The attachment of a frame: the upload answer plus "isSpoiler". False when present but malformed.
bool attachmentField(const boost::json::object& frame, std::optional<model::Attachment>& out) {
    const boost::json::value* value = frame.if_contains("attachment");
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_object()) return false;
    const auto& object = value->as_object();
    auto url = textField(object, "url"), filename = textField(object, "filename");
    auto mimetype = textField(object, "mimetype");
    const boost::json::value* size = object.if_contains("size");
    if (!url || !filename || !mimetype || size == nullptr || !size->is_number()) return false;
    boost::system::error_code error;
    auto bytes = size->to_number<std::int64_t>(error);
    if (error) return false;
    out = model::Attachment{*url, *filename, *mimetype, bytes, flagField(object, "isSpoiler")};
    return true;
}

}  // namespace

// One WebSocket connection of a user. Its frames arrive one at a time, in order.
class Session : public http::SocketSession {
  public:
    Session(Gateway& gateway, std::shared_ptr<http::SocketConnection> socket)
        : connection(std::move(socket)), gateway_(gateway) {
        gateway_.metrics_.gatewaySessionCreated();
    }
    ~Session() override { gateway_.metrics_.gatewaySessionDestroyed(); }

    void onMessage(const std::string& text) override { gateway_.handle(*this, text); }
    void onClosed() override { gateway_.closed(*this); }

    void send(boost::json::object frame) { connection->send(frameOf(std::move(frame))); }

    std::shared_ptr<http::SocketConnection> connection;
    std::optional<model::User> user;
    std::optional<model::Channel> channel;  // the followed channel
    std::string dmPartner;                  // the followed conversation's other user

  private:
    Gateway& gateway_;
};

Gateway::Gateway(domain::AuthService& auth, domain::CommunityService& community, domain::ChatService& chat,
                 std::vector<std::string> allowedOrigins, ops::Metrics& metrics)
    : auth_(auth),
      community_(community),
      chat_(chat),
      allowedOrigins_(std::move(allowedOrigins)),
      metrics_(metrics) {}

Gateway::~Gateway() = default;

std::shared_ptr<http::SocketSession> Gateway::accept(const http::Request& upgrade,
                                                     std::shared_ptr<http::SocketConnection> connection) {
    const std::string& origin = upgrade.header("origin");
    if (!origin.empty() &&
        std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) == allowedOrigins_.end()) {
        spdlog::warn("gateway connection from origin {} refused", origin);
        return nullptr;
    }
    return std::make_shared<Session>(*this, std::move(connection));
}

void Gateway::handle(Session& session, const std::string& text) {
    boost::system::error_code error;
    boost::json::value parsed = boost::json::parse(text, error);
    if (error || !parsed.is_object()) return;
    const auto& frame = parsed.as_object();
    auto type = textField(frame, "type");
    if (!type) return;
    try {
        if (*type == "auth") {
            if (auto token = textField(frame, "token"); token && !session.user) authenticate(session, *token);
            return;
        }
        if (!session.user) return;  // nothing but "auth" counts before authentication
        if (*type == "join_channel") {
            if (auto id = textField(frame, "channelId")) joinChannel(session, *id);
        } else if (*type == "join_dm") {
            if (auto id = textField(frame, "targetUserId")) joinDm(session, *id);
        } else if (*type == "send_message" || *type == "send_dm") {
            auto content = textField(frame, "content");
            std::optional<std::string> replyTo;
            std::optional<model::Attachment> attachment;
            if (!content || !optionalText(frame, "replyTo", replyTo) || !attachmentField(frame, attachment))
                return;
            if (frame.contains("threadId")) return;  // replies to forum posts are not served here
            if (*type == "send_message") {
                sendMessage(session, *content, replyTo, attachment);
            } else {
                sendDm(session, *content, replyTo, attachment);
            }
        } else if (*type == "create_poll") {
            domain::NewPoll poll;
            auto question = textField(frame, "question");
            const boost::json::value* options = frame.if_contains("options");
            if (!question || options == nullptr || !options->is_array()) return;
            for (const auto& option : options->as_array()) {
                if (!option.is_string()) return;
                poll.options.emplace_back(option.as_string());
            }
            poll.question = *question;
            poll.allow_multiple = flagField(frame, "allowMultiple");
            poll.anonymous = flagField(frame, "anonymous");
            if (const auto* hours = frame.if_contains("durationHours"); hours && hours->is_number()) {
                poll.duration_hours = hours->to_number<double>();
            }
            if (!optionalText(frame, "replyTo", poll.reply_to)) return;
            createPoll(session, poll);
        } else if (*type == "edit_message") {
            auto id = textField(frame, "messageId");
            auto content = textField(frame, "content");
            if (id && content) editMessage(session, *id, *content);
        } else if (*type == "delete_message") {
            if (auto id = textField(frame, "messageId")) deleteMessage(session, *id);
        } else if (*type == "typing") {
            typing(session);
        } else if (*type == "voice_join") {
            if (auto id = textField(frame, "channelId")) voiceJoin(session, *id);
        } else if (*type == "voice_leave") {
            voiceLeave(session.user->id);
        }
    } catch (const domain::ChatRefusal& refusal) {
        refuse(session, refusal, session.channel ? session.channel->id : "");
    } catch (const domain::DomainError& refusal) {
        spdlog::debug("gateway frame {} of {} refused: {}", *type, session.user ? session.user->id : "?",
                      refusal.what());
    } catch (const std::exception& failure) {
        spdlog::error("gateway frame {} failed: {}", *type, failure.what());
    }
}

void Gateway::refuse(Session& session, const domain::ChatRefusal& refusal, const std::string& channelId) {
    using Kind = domain::ChatRefusal::Kind;
    switch (refusal.refusal) {
        case Kind::SlowMode:
            session.send({{"type", "slowmode_error"},
                          {"channelId", channelId},
                          {"retryAfter", refusal.retry_after_seconds}});
            break;
        case Kind::Timeout: {
            boost::json::object frame{{"type", "timeout_active"}};
            if (refusal.until) frame["until"] = *refusal.until;
            session.send(std::move(frame));
            break;
        }
        case Kind::DirectMessage:
            session.send({{"type", "dm_error"}, {"error", refusal.what()}});
            break;
        case Kind::VoiceFull:
            session.send({{"type", "voice_join_error"}, {"error", refusal.what()}});
            break;
        case Kind::NotAllowed:
            // No frame of the protocol describes this refusal; clients that know it show the text.
            session.send({{"type", "message_error"}, {"channelId", channelId}, {"error", refusal.what()}});
            break;
    }
}

void Gateway::authenticate(Session& session, const std::string& token) {
    auto user = auth_.authenticate(token);
    if (!user) {
        session.connection->close();
        return;
    }
    session.user = user;
    auto serverIds = community_.serverIdsOf(user->id);
    boost::json::object presence = api::userToJson(*user, api::EmailField::Omit);
    std::string presenceJson = boost::json::serialize(presence);
    bool first = hub_.add(&session, session.connection, user->id, serverIds, presenceJson);
    session.send({{"type", "auth_success"}});

    std::string users = "[";
    for (const auto& entry : hub_.onlineAround(user->id)) users += (users.size() > 1 ? "," : "") + entry;
    session.connection->send(
        std::make_shared<const std::string>("{\"type\":\"online_users_list\",\"users\":" + users + "]}"));
    if (first)
        hub_.toServerMates(user->id, frameOf({{"type", "user_online"}, {"user", std::move(presence)}}));

    std::lock_guard lock(voiceMutex_);
    for (const auto& [userId, where] : voice_) {
        if (std::find(serverIds.begin(), serverIds.end(), where.serverId) == serverIds.end()) continue;
        session.send({{"type", "voice_state_update"},
                      {"userId", userId},
                      {"channelId", where.channelId},
                      {"action", "join"}});
    }
}

void Gateway::closed(Session& session) {
    if (!session.user) return;
    if (auto servers = hub_.remove(&session)) {
        voiceLeave(session.user->id);
        hub_.toServers(*servers, frameOf({{"type", "user_offline"}, {"userId", session.user->id}}));
    }
}

void Gateway::joinChannel(Session& session, const std::string& channelId) {
    model::Channel channel = chat_.readableChannel(session.user->id, channelId);
    session.channel = channel;
    session.dmPartner.clear();
    hub_.follow(&session, channel.id, channel.server_id);
    boost::json::array messages;
    for (const auto& message : chat_.history(channel))
        messages.push_back(api::messageToJson(message, session.user->id));
    session.send({{"type", "message_history"}, {"messages", std::move(messages)}});
}

void Gateway::joinDm(Session& session, const std::string& partnerId) {
    session.channel.reset();
    session.dmPartner = partnerId;
    hub_.follow(&session, "", "");
    boost::json::array messages;
    for (const auto& message : chat_.directHistory(session.user->id, partnerId)) {
        messages.push_back(api::directMessageToJson(message));
    }
    session.send({{"type", "dm_history"}, {"messages", std::move(messages)}});
}

void Gateway::publishMessage(const domain::SentMessage& sent, const model::Channel& channel) {
    auto viewers = community_.viewers(channel);
    // The same text goes to every viewer: a new message carries no votes, so nothing in it depends on the
    // viewer.
    boost::json::object message = api::messageToJson(sent.message, "");
    hub_.toUsers(viewers, frameOf({{"type", "new_message"}, {"message", message}}));
    std::vector<std::string> mentioned;
    for (const auto& userId : sent.mentioned_user_ids) {
        if (std::find(viewers.begin(), viewers.end(), userId) != viewers.end()) mentioned.push_back(userId);
    }
    if (!mentioned.empty()) {
        // A connection that follows the channel shows the message already; a mention there would count it
        // unread.
        hub_.toUsersElsewhere(
            mentioned, channel.id,
            frameOf({{"type", "mention"}, {"channelId", channel.id}, {"message", message}}));
    }
}

void Gateway::sendMessage(Session& session, const std::string& content,
                          const std::optional<std::string>& replyTo,
                          const std::optional<model::Attachment>& attachment) {
    if (!session.channel) return;
    auto sent = chat_.send(*session.user, session.channel->id, content, replyTo, attachment);
    publishMessage(sent, *session.channel);
}

void Gateway::createPoll(Session& session, const domain::NewPoll& poll) {
    if (!session.channel) return;
    publishMessage(chat_.createPoll(*session.user, session.channel->id, poll), *session.channel);
}

void Gateway::publishChange(const domain::MessageChange& change, const Frame& frame) {
    if (change.channel) {
        hub_.toFollowers(change.channel->id, frame);
    } else {
        hub_.toUsers({change.conversation.first, change.conversation.second}, frame);
    }
}

void Gateway::editMessage(Session& session, const std::string& messageId, const std::string& content) {
    auto change = chat_.edit(*session.user, messageId, content);
    publishChange(
        change,
        frameOf(
            {{"type", "message_edited"},
             {"message",
              {{"id", change.message_id}, {"content", change.content}, {"edited_at", change.edited_at}}}}));
}

void Gateway::deleteMessage(Session& session, const std::string& messageId) {
    auto change = chat_.remove(*session.user, messageId);
    publishChange(change, frameOf({{"type", "message_deleted"}, {"messageId", change.message_id}}));
}

void Gateway::typing(Session& session) {
    if (!session.channel) return;
    hub_.toFollowers(session.channel->id,
                     frameOf({{"type", "typing"},
                              {"userId", session.user->id},
                              {"username", session.user->username},
                              {"dm", false}}),
                     session.user->id);
}

void Gateway::sendDm(Session& session, const std::string& content, const std::optional<std::string>& replyTo,
                     const std::optional<model::Attachment>& attachment) {
    if (session.dmPartner.empty()) return;
    auto message = chat_.sendDirect(*session.user, session.dmPartner, content, replyTo, attachment);
    hub_.toUsers({message.sender_id, message.receiver_id},
                 frameOf({{"type", "new_dm"}, {"message", api::directMessageToJson(message)}}));
}

void Gateway::voiceJoin(Session& session, const std::string& channelId) {
    const std::string& userId = session.user->id;
    int occupants = 0;
    {
        std::lock_guard lock(voiceMutex_);
        for (const auto& [id, where] : voice_) occupants += id != userId && where.channelId == channelId;
    }
    model::Channel channel = chat_.checkVoiceJoin(userId, channelId, occupants);
    std::optional<VoicePresence> previous;
    {
        std::lock_guard lock(voiceMutex_);
        if (auto it = voice_.find(userId); it != voice_.end()) previous = it->second;
        voice_[userId] = {channel.server_id, channel.id};
    }
    // Moving to a channel of another server is a leave there.
    if (previous && previous->serverId != channel.server_id) {
        hub_.toServer(previous->serverId, frameOf({{"type", "voice_state_update"},
                                                   {"userId", userId},
                                                   {"channelId", nullptr},
                                                   {"action", "leave"}}));
    }
    hub_.toServer(channel.server_id, frameOf({{"type", "voice_state_update"},
                                              {"userId", userId},
                                              {"channelId", channel.id},
                                              {"action", "join"}}));
}

void Gateway::voiceLeave(const std::string& userId) {
    VoicePresence left;
    {
        std::lock_guard lock(voiceMutex_);
        auto it = voice_.find(userId);
        if (it == voice_.end()) return;
        left = it->second;
        voice_.erase(it);
    }
    hub_.toServer(left.serverId, frameOf({{"type", "voice_state_update"},
                                          {"userId", userId},
                                          {"channelId", nullptr},
                                          {"action", "leave"}}));
}

void Gateway::channelCreated(const model::Channel& channel) {
    auto viewers = community_.viewers(channel);
    hub_.toUsers(viewers, frameOf({{"type", "channel_created"},
                                   {"serverId", channel.server_id},
                                   {"channel", api::channelToJson(channel)}}));
}

void Gateway::categoryCreated(const model::Category& category) {
    hub_.toServer(category.server_id, frameOf({{"type", "category_created"},
                                               {"serverId", category.server_id},
                                               {"category", api::categoryToJson(category)}}));
}

void Gateway::membershipChanged(const std::string& serverId, const std::string& userId, bool joined) {
    if (joined) {
        hub_.userJoinedServer(userId, serverId);
    } else {
        hub_.userLeftServer(userId, serverId);
        bool inVoiceThere = false;
        {
            std::lock_guard lock(voiceMutex_);
            auto it = voice_.find(userId);
            inVoiceThere = it != voice_.end() && it->second.serverId == serverId;
        }
        if (inVoiceThere) voiceLeave(userId);
    }
    membersChanged(serverId);
    if (!joined) hub_.toUsers({userId}, frameOf({{"type", "refresh_members"}, {"serverId", serverId}}));
}

void Gateway::channelsReordered(const std::string& serverId, const std::string& byUserId) {
    hub_.toServer(serverId, frameOf({{"type", "channels_reordered"}, {"serverId", serverId}}), byUserId);
}

void Gateway::categoriesReordered(const std::string& serverId, const std::string& byUserId) {
    hub_.toServer(serverId, frameOf({{"type", "categories_reordered"}, {"serverId", serverId}}), byUserId);
}

void Gateway::serverUpdated(const model::Server& server) {
    hub_.toServer(server.id, frameOf({{"type", "server_updated"}, {"server", api::serverToJson(server)}}));
}

}  // namespace kestrun::gateway
