#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "http/WebSocket.hpp"

namespace kestrun::domain {
struct EndedSessions;
}

namespace kestrun::gateway {

class Session;

// The authenticated sessions of this node by user, so that a session that ends on any node closes its
// connections here at once. A session is marked ended under the lock before its connection is told to close:
// a frame it is still handling finishes, every later one is dropped.
class LiveSessions {
  public:
    // What `add` needs to know that no session ended while a token was being verified.
    using Generation = std::uint64_t;

    // Taken before the session's token is verified.
    Generation generation() const;
    // Registers a session whose `user` and `tokenHash` are set. Answers false when sessions ended since
    // `verifiedAt`: the token may be among them and has to be verified again.
    bool add(Session& session, Generation verifiedAt);
    void remove(Session& session);
    // Marks the sessions ended and closes their connections; answers how many it closed.
    std::size_t end(const domain::EndedSessions& ended, const http::SocketClose& why);

  private:
    mutable std::mutex mutex_;
    Generation generation_ = 0;
    std::unordered_map<std::string, std::unordered_set<Session*>> byUser_;
};

}  // namespace kestrun::gateway
