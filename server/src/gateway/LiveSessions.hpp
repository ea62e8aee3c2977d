#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "http/WebSocket.hpp"

namespace kestrun::domain {
struct EndedSessions;
}

namespace kestrun::gateway {

// The authenticated sessions of this node by user, so that a session that ends on any node closes its
// connections here at once. A session is marked ended under the lock before its connection is told to close:
// a frame it is still handling finishes, every later one is dropped.
class LiveSessions {
  public:
    using Key = const void*;  // one entry per gateway session
    // What `add` needs to know that no session ended while a token was being verified.
    using Generation = std::uint64_t;

    struct Entry {
        std::string userId;
        std::string tokenHash;
        std::atomic<bool>* ended;  // the session's mark, which it reads on every frame; outlives the entry
        std::weak_ptr<http::SocketConnection> connection;
    };

    // Taken before the session's token is verified.
    Generation generation() const;
    // Registers a session. Answers false when sessions ended since `verifiedAt`: the token may be among them
    // and has to be verified again.
    bool add(Key session, Entry entry, Generation verifiedAt);
    void remove(Key session, const std::string& userId);
    // Marks the sessions ended and closes their connections; answers how many it closed.
    std::size_t end(const domain::EndedSessions& ended, const http::SocketClose& why);

  private:
    mutable std::mutex mutex_;
    Generation generation_ = 0;
    std::unordered_map<std::string, std::unordered_map<Key, Entry>> byUser_;
};

}  // namespace kestrun::gateway
