/*
 * Links one WebSocket connection with the gateway: incoming text and the close go to the gateway,
 * outgoing frames to the connection. The connection is held weakly, so each use locks it first and
 * does nothing once it is gone.
 */
#include "gateway/Session.hpp"

#include "gateway/FrameJson.hpp"
#include "gateway/Gateway.hpp"
#include "ops/Metrics.hpp"

namespace kestrun::gateway {

Session::Session(Gateway& gateway, const std::shared_ptr<http::SocketConnection>& connection,
                 FrameRate frameRate)
    : frames(frameRate), gateway_(gateway), connection_(connection) {
    gateway_.metrics_.gatewaySessionCreated();
}

Session::~Session() {
    // Without a user there is no id to look the entry up by; remove() ignores a session that was
    // not registered.
    if (user) gateway_.live_.remove(this, user->id);
    gateway_.metrics_.gatewaySessionDestroyed();
}

void Session::onMessage(const std::string& text) { gateway_.handle(*this, text); }

void Session::onClosed() { gateway_.closed(*this); }

void Session::send(const Frame& frame) const {
    if (auto open = connection_.lock()) open->send(frame);
}

void Session::send(const boost::json::object& frame) const { send(frameOf(frame)); }

void Session::sendHistory(const std::string& of, const boost::json::object& frame) {
    sendHistory(of, frameOf(frame));
}

void Session::sendHistory(const std::string& of, Frame frame) {
    historyOf_ = of;
    if (auto open = connection_.lock()) open->sendLatest(std::move(frame));
}

bool Session::historyUnsent(const std::string& of) const {
    auto open = connection_.lock();
    // latestUnsent() speaks of the newest history only, so the name must match too: after "a" and
    // then "b", asking for "a" gives false.
    return open && historyOf_ == of && open->latestUnsent();
}

void Session::close(const http::SocketClose& why) const {
    if (auto open = connection_.lock()) open->close(why);
}

}  // namespace kestrun::gateway
