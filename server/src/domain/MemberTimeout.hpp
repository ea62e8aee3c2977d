#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

// A timeout lasts at most 28 days.
constexpr int kMaxTimeoutMinutes = 40320;

// When a timeout of `minutes` given at `now` ends; nullopt for 0, which lifts a timeout. Refuses anything
// outside 0..28 days.
std::optional<std::chrono::system_clock::time_point> timeoutEnd(std::int64_t minutes,
                                                                std::chrono::system_clock::time_point now);

// The end of a timeout as members read it, e.g. "15.12.2026, 17:05 Uhr (UTC)".
std::string timeoutEndText(std::chrono::system_clock::time_point end);

// Refuses (Refusal::timedOut) a member whose timeout in the server has not ended yet: they may not write,
// react, vote in a poll or enter a voice channel there (nor take a voice token for one).
void refuseWhileTimedOut(store::Database& database, const std::string& serverId, const std::string& userId);

}  // namespace kestrun::domain
