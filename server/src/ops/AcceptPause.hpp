#pragma once

#include <chrono>

namespace kestrun::ops {

// What the accept loop does after accepting a connection failed with `error` (an errno value).
enum class AcceptFailure {
    // The one connection is gone (reset before it was taken, a firewall's verdict): take the next at once.
    ThisConnection,
    // The process or the system is out of descriptors or memory: trying again at once only spins.
    OutOfResources,
    // Anything else: nothing says that it passes soon, so it is not retried at full speed either.
    Unexpected,
};

AcceptFailure classifyAcceptFailure(int error);

// The waits between attempts to accept while accepting fails: short at first, so a brief shortage costs
// little, then longer, so a lasting one costs no CPU. Any success starts over.
class AcceptPause {
  public:
    static constexpr std::chrono::milliseconds kFirst{50};
    static constexpr std::chrono::milliseconds kLongest{1000};

    // The wait after one more failure in a row.
    std::chrono::milliseconds next();
    void succeeded() { current_ = {}; }

  private:
    std::chrono::milliseconds current_{};
};

}  // namespace kestrun::ops
