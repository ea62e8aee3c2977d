#pragma once

#include <atomic>
#include <boost/json/object.hpp>
#include <memory>
#include <optional>
#include <string>

#include "gateway/FrameRate.hpp"
#include "gateway/Hub.hpp"
#include "http/WebSocket.hpp"
#include "model/Community.hpp"
#include "model/User.hpp"

namespace kestrun::gateway {

class Gateway;

// One WebSocket connection of a user. Its frames arrive one at a time, in order. It holds its connection
// weakly: the transport owns the connection and keeps it alive while it is open.
class Session : public http::SocketSession {
  public:
    Session(Gateway& gateway, const std::shared_ptr<http::SocketConnection>& connection, FrameRate frameRate);
    ~Session() override;

    void onMessage(const std::string& text) override;
    void onClosed() override;

    void send(const Frame& frame) const;
    void send(const boost::json::object& frame) const;
    // The history of what the connection follows goes out as the newest of its kind: one still queued for
    // another channel or conversation is dropped for it, since the client shows the one it joined last.
    void sendHistory(const std::string& of, const boost::json::object& frame);
    void sendHistory(const std::string& of, Frame frame);
    // Whether the history last sent is the one of `of` and still unsent.
    bool historyUnsent(const std::string& of) const;
    void close(const http::SocketClose& why) const;
    std::shared_ptr<http::SocketConnection> connection() const { return connection_.lock(); }

    std::optional<model::User> user;
    std::string tokenHash;  // names the sign-in session among the user's others
    // The sign-in session ended, here or on another node: nothing this connection sends applies any more.
    std::atomic<bool> ended = false;
    std::optional<model::Channel> channel;  // the followed channel
    std::string dmPartner;                  // the followed conversation's other user
    FrameRate frames;                       // the frames this connection sent lately
    bool flooded = false;                   // closed for sending too many

  private:
    Gateway& gateway_;
    std::weak_ptr<http::SocketConnection> connection_;
    std::string historyOf_;  // whose history was sent last
};

}  // namespace kestrun::gateway
