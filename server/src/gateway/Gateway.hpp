#pragma once

#include <boost/json/object.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gateway/FrameRate.hpp"
#include "gateway/LiveSessions.hpp"
#include "http/WebSocket.hpp"

namespace kestrun::domain {
struct EndedSessions;
class AuthService;
class ChatService;
class CommunityService;
class ForumService;
class ProfileService;
}  // namespace kestrun::domain

namespace kestrun::ops {
class Metrics;
}

namespace kestrun::gateway {

class Hub;
class Session;
class VoicePresence;

// What one connection and one user may ask of the gateway; 0 means no limit.
struct GatewayLimits {
    int frames = 0;  // per connection within `frame_window`; twice as many close the connection
    std::chrono::milliseconds frame_window{10000};
    std::size_t connections_per_user = 0;  // open at once, across the cluster
    // The missed messages a re-join gets, in bytes at most: more would make the connection's own output
    // bound close it, and the client would come back for the same answer again.
    std::size_t missed_bytes = 2 * 1024 * 1024;
};

// The live side of the chat at "/ws": authenticates connections and applies the frames they send, each
// through its entry in the frame table. What changes reaches connections through the change frames; what
// the domain refuses is answered with the frame that describes the refusal.
class Gateway {
  public:
    Gateway(domain::AuthService& auth, domain::CommunityService& community, domain::ChatService& chat,
            domain::ForumService& forums, domain::ProfileService& profiles, Hub& hub, VoicePresence& voice,
            std::vector<std::string> allowedOrigins, ops::Metrics& metrics, GatewayLimits limits);

    // Accepts an upgrade from an admitted origin (or from a client that sends none, which is no browser).
    std::shared_ptr<http::SocketSession> accept(const http::Request& upgrade,
                                                std::shared_ptr<http::SocketConnection> connection);

    // The frame types clients may send, in alphabetical order: the keys of the frame table.
    std::vector<std::string> frameTypes() const;

    // Sign-in sessions ended, on this node or another: their connections here close with the code that
    // tells the client to sign in again, and nothing they send after this applies.
    void endSessions(const domain::EndedSessions& ended);

  private:
    friend class Session;
    void handle(Session& session, const std::string& text);
    // A connection that sends twice its frame rate is closed, once.
    void closeFlooding(Session& session);
    // Tells the sender of a frame over the rate how long to wait; typing and unknown frames are dropped.
    void refuseOverRate(Session& session, const std::string& type, const boost::json::object& frame,
                        FrameRate::Clock::time_point now);
    void closed(Session& session);

    using FrameHandler = void (Gateway::*)(Session&, const boost::json::object&);
    void authenticate(Session& session, const boost::json::object& frame);
    void joinChannel(Session& session, const boost::json::object& frame);
    void joinDm(Session& session, const boost::json::object& frame);
    void sendMessage(Session& session, const boost::json::object& frame);
    void replyInThread(Session& session, const boost::json::object& frame);
    void createPoll(Session& session, const boost::json::object& frame);
    void editMessage(Session& session, const boost::json::object& frame);
    void deleteMessage(Session& session, const boost::json::object& frame);
    void typing(Session& session, const boost::json::object& frame);
    void sendDm(Session& session, const boost::json::object& frame);
    void voiceJoin(Session& session, const boost::json::object& frame);
    void voiceLeave(Session& session, const boost::json::object& frame);

    domain::AuthService& auth_;
    domain::CommunityService& community_;
    domain::ChatService& chat_;
    domain::ForumService& forums_;
    domain::ProfileService& profiles_;
    Hub& hub_;
    VoicePresence& voice_;
    std::vector<std::string> allowedOrigins_;
    ops::Metrics& metrics_;
    GatewayLimits limits_;
    LiveSessions live_;
    const std::unordered_map<std::string, FrameHandler> handlers_;
};

}  // namespace kestrun::gateway
