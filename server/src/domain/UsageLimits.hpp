#pragma once

#include <chrono>
#include <string>

#include "domain/SharedLimit.hpp"

namespace kestrun::domain {

// At most `most` uses within `window`; a `most` of 0 means no limit. The operator's settings give them.
struct UsageRate {
    int most = 0;
    std::chrono::milliseconds window{0};
};

// How often one user may do what a script could do in bulk. A lively person never meets these; a script
// flooding others does.
struct UsageLimitSettings {
    UsageRate messages;
    UsageRate uploads;
    UsageRate link_previews;
    UsageRate friend_requests;
};

// Counts each user's messages, uploads, link previews and friend requests in the shared limit, so one
// count holds for all nodes. A use over the limit is refused with the time to wait; refused uses are not
// counted, so who waits as told gets in again.
class UsageLimits {
  public:
    enum class Use { Message, Upload, LinkPreview, FriendRequest };

    UsageLimits(SharedLimit& limits, UsageLimitSettings settings);

    // Counts one use of the user, or refuses it as too many.
    void take(Use use, const std::string& userId);

  private:
    SharedLimit& limits_;
    UsageLimitSettings settings_;
};

// "1 Sekunde", "45 Sekunden", "2 Minuten": how long to wait, as a sentence needs it.
std::string waitingTime(int seconds);

// Whole seconds until a refused use is admitted again, at least one.
int secondsToWait(std::chrono::milliseconds untilFewer);

}  // namespace kestrun::domain
