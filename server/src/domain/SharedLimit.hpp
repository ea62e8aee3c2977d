#pragma once

#include <chrono>
#include <string>

namespace kestrun::domain {

// Counts events by key within a sliding window, shared by every node that uses the same implementation:
// slow mode counts a member's messages in a channel, a spam rule counts a member's messages anywhere.
// Implementations are thread-safe.
class SharedLimit {
  public:
    struct Count {
        int events = 0;                            // events for the key within the window
        std::chrono::milliseconds until_fewer{0};  // until the oldest of them leaves the window
    };

    struct Admission {
        bool admitted = false;
        Count count;  // with the event when it was admitted
    };

    virtual ~SharedLimit() = default;
    // Counts one event for the key now and answers the count within the window, this event included.
    virtual Count mark(const std::string& key, std::chrono::milliseconds window) = 0;
    // Counts one event for the key now unless `most` are counted within the window already: taking or
    // refusing a place among at most `most` events per window is one step, also between nodes.
    virtual Admission admit(const std::string& key, std::chrono::milliseconds window, int most) = 0;
    // The count within the window without counting anything.
    virtual Count count(const std::string& key, std::chrono::milliseconds window) = 0;
};

}  // namespace kestrun::domain
