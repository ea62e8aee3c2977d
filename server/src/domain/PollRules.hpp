#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "model/Messages.hpp"

namespace kestrun::domain {

// A poll takes no more votes once it is closed or its `expires_at` has passed.
bool pollEnded(const model::Poll& poll, std::chrono::system_clock::time_point now);

// The options a voter holds after clicking `optionId`, given those held before. Without `allowMultiple` the
// click moves the single vote there, and clicking the option already held takes the vote back; with it each
// option toggles on its own.
std::vector<std::string> votesAfterClick(const std::vector<std::string>& held, const std::string& optionId,
                                         bool allowMultiple);

}  // namespace kestrun::domain
