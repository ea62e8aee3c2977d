#include "gateway/Gateway.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <utility>

#include "domain/AuthService.hpp"
#include "domain/ChatService.hpp"
#include "domain/CommunityService.hpp"
#include "domain/FailureRefusal.hpp"
#include "domain/ForumService.hpp"
#include "domain/ProfileService.hpp"
#include "domain/Refusal.hpp"
#include "domain/UsageLimits.hpp"
#include "gateway/FrameFields.hpp"
#include "gateway/FrameJson.hpp"
#include "gateway/Hub.hpp"
#include "gateway/RefusalFrame.hpp"
#include "gateway/Session.hpp"
#include "gateway/SignOff.hpp"
#include "gateway/VoicePresence.hpp"
#include "ops/LogThrottle.hpp"
#include "wire/RecordJson.hpp"
#include "wire/TextCheck.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::gateway {
namespace {

// Texts of the refusals thrown when a message or poll arrives before the session has joined a
// place to put it.
const char* const kNoChannelOpen = "Öffne zuerst einen Kanal.";
const char* const kNoConversationOpen = "Öffne zuerst eine Unterhaltung.";

// Close codes and reasons the client receives; reasons stay within the 123 bytes a close frame holds.
const http::SocketClose kFlooding{1008, "Zu viele Nachrichten über diese Verbindung. Sie wurde getrennt."};
const http::SocketClose kTooManyConnections{
    1008, "Zu viele offene Verbindungen. Schließe ein anderes Fenster oder Gerät."};
// The client signs out when it sees this code; a token that is refused is no reason to try again.
const http::SocketClose kSessionEnded{4001, "Deine Sitzung wurde beendet. Bitte melde dich erneut an."};

// Clients cause these lines as often as they like; each is written at most once per interval, with a count.
ops::LogThrottle originRefusals;
ops::LogThrottle frameFailures;
ops::LogThrottle floodClosures;
ops::LogThrottle crowdedUsers;

// The pages that answer a re-join naming the last message the client holds: at most a history's worth
// each, every one naming the message it follows so that the client places it after what it holds. Nothing
// when they would take more than `bound` bytes.
std::optional<std::vector<Frame>> missedPages(const char* type, const std::string& lastSeenId,
                                              const boost::json::array& messages, std::size_t bound) {
    std::vector<Frame> pages;
    std::size_t bytes = 0;
    std::string after = lastSeenId;
    std::size_t next = 0;
    do {
        boost::json::array page;
        for (; next < messages.size() &&
               page.size() < static_cast<std::size_t>(domain::ChatService::kHistoryLimit);
             ++next)
            page.push_back(messages[next]);
        std::string last = page.empty() ? after : std::string(page.back().at("id").as_string());
        pages.push_back(frameOf({{"type", type}, {"afterMessageId", after}, {"messages", std::move(page)}}));
        bytes += pages.back()->size();
        if (bytes > bound) return std::nullopt;
        after = std::move(last);
    } while (next < messages.size());
    return pages;
}

// The pages but the last are plain frames; the last one goes as the history, so a repeated join while it is
// on its way costs nothing, and a join elsewhere drops it if it still waits.
void sendMissed(Session& session, const std::string& historyOf, std::vector<Frame> pages) {
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) session.send(pages[i]);
    session.sendHistory(historyOf, std::move(pages.back()));
}

}  // namespace

// The table decides which frame types exist: `handle` drops a type it does not list. Handlers
// other than `authenticate` may dereference `session.user` unchecked, because `handle` lets
// nothing but "auth" through before sign-in.
Gateway::Gateway(domain::AuthService& auth, domain::CommunityService& community, domain::ChatService& chat,
                 domain::ForumService& forums, domain::ProfileService& profiles, Hub& hub,
                 VoicePresence& voice, std::vector<std::string> allowedOrigins, ops::Metrics& metrics,
                 GatewayLimits limits)
    : auth_(auth),
      community_(community),
      chat_(chat),
      forums_(forums),
      profiles_(profiles),
      hub_(hub),
      voice_(voice),
      allowedOrigins_(std::move(allowedOrigins)),
      metrics_(metrics),
      limits_(limits),
      handlers_{
          {"auth", &Gateway::authenticate},
          {"join_channel", &Gateway::joinChannel},
          {"join_dm", &Gateway::joinDm},
          {"send_message", &Gateway::sendMessage},
          {"create_poll", &Gateway::createPoll},
          {"edit_message", &Gateway::editMessage},
          {"delete_message", &Gateway::deleteMessage},
          {"typing", &Gateway::typing},
          {"send_dm", &Gateway::sendDm},
          {"voice_join", &Gateway::voiceJoin},
          {"voice_leave", &Gateway::voiceLeave},
      } {}

// Sorted, so the result does not depend on the order in which the table is walked.
std::vector<std::string> Gateway::frameTypes() const {
    std::vector<std::string> types;
    for (const auto& [type, handler] : handlers_) types.push_back(type);
    std::sort(types.begin(), types.end());
    return types;
}

std::shared_ptr<http::SocketSession> Gateway::accept(const http::Request& upgrade,
                                                     std::shared_ptr<http::SocketConnection> connection) {
    const std::string& origin = upgrade.header("origin");
    if (!origin.empty() &&
        std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) == allowedOrigins_.end()) {
        if (auto count = originRefusals.occurred())
            spdlog::warn("gateway connection from origin {} refused ({} since the last such line)", origin,
                         *count);
        return nullptr;
    }
    return std::make_shared<Session>(*this, connection, FrameRate(limits_.frames, limits_.frame_window));
}

void Gateway::endSessions(const domain::EndedSessions& ended) {
    if (std::size_t closed = live_.end(ended, kSessionEnded))
        spdlog::info("closed {} gateway connection(s) of {}: signed out", closed, ended.userId);
}

void Gateway::handle(Session& session, const std::string& text) {
    // A frame queued behind the end of its session is not applied, whatever it asks.
    if (session.ended.load(std::memory_order_acquire)) return;
    // Every frame counts, also one that is no JSON: reading it costs as much.
    auto now = FrameRate::Clock::now();
    FrameRate::Verdict verdict = session.frames.count(now);
    if (verdict == FrameRate::Verdict::Flooding) {
        closeFlooding(session);
        return;
    }
    boost::system::error_code error;
    boost::json::value parsed = boost::json::parse(text, error);
    if (error || !parsed.is_object()) return;
    const auto& frame = parsed.as_object();
    auto type = textField(frame, "type");
    if (!type) return;
    if (verdict == FrameRate::Verdict::Refused) {
        refuseOverRate(session, *type, frame, now);
        return;
    }
    auto handler = handlers_.find(*type);
    if (handler == handlers_.end()) return;
    // Nothing but "auth" counts before authentication.
    if (!session.user && *type != "auth") return;
    try {
        wire::checkTexts(parsed);
        (this->*(handler->second))(session, frame);
    } catch (const domain::Refusal& refusal) {
        session.send(refusalFrame(refusal, *type, session.channel ? session.channel->id : "", frame));
    } catch (const std::exception& failure) {
        if (auto refusal = domain::refusalForFailure(failure)) {
            session.send(refusalFrame(*refusal, *type, session.channel ? session.channel->id : "", frame));
            return;
        }
        if (auto count = frameFailures.occurred())
            spdlog::error("gateway frame {} failed: {} ({} since the last such line)", *type, failure.what(),
                          *count);
        session.send(
            refusalFrame(domain::Refusal(domain::RefusalKind::Unavailable, domain::refusal_text::kInternal),
                         *type, session.channel ? session.channel->id : "", frame));
    }
}

void Gateway::closeFlooding(Session& session) {
    if (std::exchange(session.flooded, true)) return;  // closing already
    if (auto count = floodClosures.occurred())
        spdlog::warn(
            "closing a gateway connection of {} that floods it with frames ({} since the last such line)",
            session.user ? session.user->id : "a guest", *count);
    session.close(kFlooding);
}

void Gateway::refuseOverRate(Session& session, const std::string& type, const boost::json::object& frame,
                             FrameRate::Clock::time_point now) {
    // Typing frames come with every key press and tell nobody anything when dropped.
    if (!session.user || type == "typing" || !handlers_.contains(type)) return;
    int seconds = domain::secondsToWait(session.frames.untilFewer(now));
    session.send(refusalFrame(
        domain::Refusal::tooMany(
            "Zu viele Aktionen in kurzer Zeit. Bitte warte " + domain::waitingTime(seconds) + ".", seconds),
        type, session.channel ? session.channel->id : "", frame));
}

void Gateway::authenticate(Session& session, const boost::json::object& frame) {
    auto token = textField(frame, "token");
    if (!token || session.user) return;
    auto verifiedAt = live_.generation();
    auto verified = auth_.verify(*token);
    auto connection = session.connection();
    if (!connection) return;
    if (!verified) {
        session.close(kSessionEnded);
        return;
    }
    model::User& user = verified->user;
    // Only the new connection is turned away: the user's open ones stay, and a client that retries every
    // few seconds costs one sign-in check each time.
    if (limits_.connections_per_user > 0 && hub_.sessionsOf(user.id) >= limits_.connections_per_user) {
        if (auto count = crowdedUsers.occurred())
            spdlog::info("gateway connection of {} refused: {} open already ({} since the last such line)",
                         user.id, hub_.sessionsOf(user.id), *count);
        session.close(kTooManyConnections);
        return;
    }
    session.user = user;
    session.tokenHash = verified->tokenHash;
    // A session that ended while its token was checked must not slip in: registered first, it is found by
    // every later end, and an end in between is caught by checking once more.
    if (!live_.add(&session, {user.id, session.tokenHash, &session.ended, connection}, verifiedAt) &&
        !auth_.verify(*token)) {
        live_.remove(&session, user.id);
        session.user.reset();
        session.close(kSessionEnded);
        return;
    }
    connection->authenticated();
    auto serverIds = community_.serverIdsOf(user.id);
    boost::json::object presence = wire::presenceToJson(user);
    bool hidden = profiles_.presenceHidden(user.id);
    bool first = hub_.add(&session, connection, user.id, serverIds, boost::json::serialize(presence), hidden,
                          profiles_.friendIds(user.id), profiles_.conversationPartnerIds(user.id));
    session.send({{"type", "auth_success"}});

    std::string users = "[";
    for (const auto& entry : hub_.onlineAround(user.id)) users += (users.size() > 1 ? "," : "") + entry;
    session.send(
        std::make_shared<const std::string>("{\"type\":\"online_users_list\",\"users\":" + users + "]}"));
    if (first && !hidden)
        hub_.toPresenceWatchers(user.id, frameOf({{"type", "user_online"}, {"user", std::move(presence)}}));

    for (const auto& seat : voice_.seatsIn(serverIds)) {
        session.send({{"type", "voice_state_update"},
                      {"userId", seat.user_id},
                      {"channelId", seat.channel_id},
                      {"action", "join"}});
    }
}

void Gateway::closed(Session& session) {
    if (!session.user) return;
    live_.remove(&session, session.user->id);
    signOff(hub_, voice_, &session, session.user->id);
}

// A join that names the last message the client holds (it comes back after a lost connection) is answered
// with everything sent since, in pages; after too long an absence with the newest history and
// "olderMissed", for the client to know that it lacks messages before those.
void Gateway::joinChannel(Session& session, const boost::json::object& frame) {
    auto channelId = textField(frame, "channelId");
    std::optional<std::string> lastSeenId;
    if (!channelId || !optionalTextField(frame, "afterMessageId", lastSeenId)) return;
    model::Channel channel = chat_.readableChannel(session.user->id, *channelId);
    session.channel = channel;
    session.dmPartner.clear();
    hub_.follow(&session, channel.id, channel.server_id);
    // The history still on its way answers this join too: what was said since follows it as new messages.
    std::string historyOf = "channel:" + channel.id;
    if (session.historyUnsent(historyOf)) return;
    if (lastSeenId) {
        if (auto missed = chat_.missedSince(channel, *lastSeenId)) {
            boost::json::array messages;
            for (const auto& message : *missed)
                messages.push_back(wire::messageToJson(message, session.user->id));
            if (auto pages = missedPages("message_history", *lastSeenId, messages, limits_.missed_bytes)) {
                sendMissed(session, historyOf, std::move(*pages));
                return;
            }
        }
    }
    boost::json::array messages;
    for (const auto& message : chat_.history(channel))
        messages.push_back(wire::messageToJson(message, session.user->id));
    boost::json::object history{{"type", "message_history"}, {"messages", std::move(messages)}};
    if (lastSeenId) history["olderMissed"] = true;
    session.sendHistory(historyOf, history);
}

void Gateway::joinDm(Session& session, const boost::json::object& frame) {
    auto partnerId = textField(frame, "targetUserId");
    std::optional<std::string> lastSeenId;
    if (!partnerId || !optionalTextField(frame, "afterMessageId", lastSeenId)) return;
    session.channel.reset();
    session.dmPartner = *partnerId;
    hub_.follow(&session, "", "");
    std::string historyOf = "dm:" + *partnerId;
    if (session.historyUnsent(historyOf)) return;
    if (lastSeenId) {
        if (auto missed = chat_.missedDirectSince(session.user->id, *partnerId, *lastSeenId)) {
            boost::json::array messages;
            for (const auto& message : *missed) messages.push_back(wire::directMessageToJson(message));
            if (auto pages = missedPages("dm_history", *lastSeenId, messages, limits_.missed_bytes)) {
                sendMissed(session, historyOf, std::move(*pages));
                return;
            }
        }
    }
    boost::json::array messages;
    for (const auto& message : chat_.directHistory(session.user->id, *partnerId))
        messages.push_back(wire::directMessageToJson(message));
    boost::json::object history{{"type", "dm_history"}, {"messages", std::move(messages)}};
    if (lastSeenId) history["olderMissed"] = true;
    session.sendHistory(historyOf, history);
}

// The mere presence of "threadId" makes the frame a thread reply, even when its value is not a
// string; replyInThread then drops it.
void Gateway::sendMessage(Session& session, const boost::json::object& frame) {
    if (frame.contains("threadId")) {
        replyInThread(session, frame);
        return;
    }
    auto content = textField(frame, "content");
    std::optional<std::string> replyTo;
    std::optional<model::Attachment> attachment;
    // Malformed frames are dropped before the channel check, so a client hears about a missing
    // channel only for a frame that could otherwise be sent.
    if (!content || !optionalTextField(frame, "replyTo", replyTo) || !attachmentField(frame, attachment))
        return;
    if (!session.channel) throw domain::Refusal(domain::RefusalKind::BadRequest, kNoChannelOpen);
    chat_.send(*session.user, session.channel->id, *content, replyTo, attachment);
}

// A reply to a forum post: the post's id names the thread, whichever channel the connection follows.
void Gateway::replyInThread(Session& session, const boost::json::object& frame) {
    auto threadId = textField(frame, "threadId");
    auto content = textField(frame, "content");
    std::optional<model::Attachment> attachment;
    // A "replyTo" is not read here, and no open channel is needed.
    if (!threadId || !content || !attachmentField(frame, attachment)) return;
    forums_.reply(*session.user, *threadId, *content, attachment);
}

// Collects the poll from the frame and hands it on whole. Missing or non-string parts drop the
// frame, while an empty options array gets past this method, leaving the number of options for the
// chat service to judge.
void Gateway::createPoll(Session& session, const boost::json::object& frame) {
    model::NewPoll poll;
    auto question = textField(frame, "question");
    const boost::json::value* options = frame.if_contains("options");
    if (!question || options == nullptr || !options->is_array()) return;
    for (const auto& option : options->as_array()) {
        // One option that is not a string drops the whole poll rather than just that option.
        if (!option.is_string()) return;
        poll.options.emplace_back(option.as_string());
    }
    poll.question = *question;
    poll.allow_multiple = flagField(frame, "allowMultiple");
    poll.anonymous = flagField(frame, "anonymous");
    // A duration that is absent or not a number leaves the default of `NewPoll` in place instead
    // of dropping the frame.
    if (const auto* hours = frame.if_contains("durationHours"); hours && hours->is_number())
        poll.duration_hours = hours->to_number<double>();
    if (!optionalTextField(frame, "replyTo", poll.reply_to)) return;
    if (!session.channel) throw domain::Refusal(domain::RefusalKind::BadRequest, kNoChannelOpen);
    chat_.createPoll(*session.user, session.channel->id, poll);
}

void Gateway::editMessage(Session& session, const boost::json::object& frame) {
    auto id = textField(frame, "messageId");
    auto content = textField(frame, "content");
    // The message is named by its id alone, so the session need not have its channel open. The
    // user is passed along so that the chat service knows who asks.
    if (id && content) chat_.edit(*session.user, *id, *content);
}

void Gateway::deleteMessage(Session& session, const boost::json::object& frame) {
    if (auto id = textField(frame, "messageId")) chat_.remove(*session.user, *id);
}

void Gateway::typing(Session& session, const boost::json::object&) {
    if (!session.channel) return;  // nobody to tell
    // The typing user is left out, which covers their other connections as well as this one.
    hub_.toFollowers(session.channel->id,
                     frameOf({{"type", "typing"},
                              {"userId", session.user->id},
                              {"username", session.user->username},
                              {"dm", false}}),
                     session.user->id);
}

// The recipient comes from the session, not from the frame: it is the partner set by the last
// `join_dm`, and joining a channel clears it.
void Gateway::sendDm(Session& session, const boost::json::object& frame) {
    auto content = textField(frame, "content");
    std::optional<std::string> replyTo;
    std::optional<model::Attachment> attachment;
    if (!content || !optionalTextField(frame, "replyTo", replyTo) || !attachmentField(frame, attachment))
        return;
    if (session.dmPartner.empty())
        throw domain::Refusal(domain::RefusalKind::BadRequest, kNoConversationOpen);
    chat_.sendDirect(*session.user, session.dmPartner, *content, replyTo, attachment);
}

void Gateway::voiceJoin(Session& session, const boost::json::object& frame) {
    auto channelId = textField(frame, "channelId");
    if (!channelId) return;
    // The channel is resolved for this user before a seat is taken, so a refusal thrown here
    // leaves the voice seats as they were. The entry also says whether this user may pass the
    // channel's limit.
    auto entry = chat_.voiceChannel(session.user->id, *channelId);
    voice_.join(session.user->id, entry.channel, entry.ignores_limit);
}

// The frame needs no channel id, because the user's id alone identifies whose seat is given up.
void Gateway::voiceLeave(Session& session, const boost::json::object&) { voice_.leave(session.user->id); }

}  // namespace kestrun::gateway
