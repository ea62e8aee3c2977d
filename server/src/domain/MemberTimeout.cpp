/*
 * Computes when a timeout ends, words that end for members, and refuses a user whose stored end
 * still lies ahead.
 */
#include "domain/MemberTimeout.hpp"

#include <ctime>

#include "domain/Clock.hpp"
#include "domain/Refusal.hpp"
#include "store/MembershipRepository.hpp"

namespace kestrun::domain {

std::optional<std::chrono::system_clock::time_point> timeoutEnd(std::int64_t minutes,
                                                                std::chrono::system_clock::time_point now) {
    // The range is checked before the addition, which keeps the sum from overflowing. 40320 is 28
    // * 24 * 60 and is still allowed.
    if (minutes < 0 || minutes > kMaxTimeoutMinutes)
        throw Refusal(RefusalKind::BadRequest,
                      "Ein Timeout dauert 1 Minute bis 28 Tage (40320 Minuten); 0 hebt ihn auf.");
    if (minutes == 0) return std::nullopt;
    return now + std::chrono::minutes(minutes);
}

// Seconds are dropped, not rounded: an end at 17:05:59 reads 17:05.
std::string timeoutEndText(std::chrono::system_clock::time_point end) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(end);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M Uhr (UTC)", &parts);
    return text;
}

void refuseWhileTimedOut(store::Database& database, const std::string& serverId, const std::string& userId) {
    auto until = store::MembershipRepository(database).timeoutUntil(serverId, userId);
    if (!until) return;
    auto end = parseIsoTimestamp(*until);
    // Nothing has to clear a timeout that ran out: its end simply no longer lies after now.
    if (end && *end > std::chrono::system_clock::now()) throw Refusal::timedOut(*until, timeoutEndText(*end));
}

}  // namespace kestrun::domain
