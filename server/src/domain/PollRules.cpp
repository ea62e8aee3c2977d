/*
 * Decides when a poll is over and which options a voter holds after a click. Both functions work
 * only on their arguments; storing the result is up to the caller.
 */
#include "domain/PollRules.hpp"

#include <algorithm>

#include "domain/Clock.hpp"

namespace kestrun::domain {

bool pollEnded(const model::Poll& poll, std::chrono::system_clock::time_point now) {
    if (poll.closed) return true;
    if (!poll.expires_at) return false;
    auto end = parseIsoTimestamp(*poll.expires_at);
    // The end itself already counts as over. An end that cannot be parsed does not end the poll.
    return end && *end <= now;
}

std::vector<std::string> votesAfterClick(const std::vector<std::string>& held, const std::string& optionId,
                                         bool allowMultiple) {
    bool holding = std::find(held.begin(), held.end(), optionId) != held.end();
    if (!allowMultiple) {
        if (holding && held.size() == 1) return {};
        return {optionId};
    }
    std::vector<std::string> after;
    // With a and b held, clicking a leaves b, and clicking c gives a, b, c.
    std::copy_if(held.begin(), held.end(), std::back_inserter(after),
                 [&](const std::string& id) { return id != optionId; });
    if (!holding) after.push_back(optionId);
    return after;
}

}  // namespace kestrun::domain
