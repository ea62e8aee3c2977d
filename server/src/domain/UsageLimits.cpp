/*
 * Turns a kind of use into a counter key, a refusal text and a configured rate, and asks the
 * shared limit for a place under that key. A refusal carries the wait twice, as German words in
 * its text and as a number of seconds.
 */
#include "domain/UsageLimits.hpp"

#include "domain/Refusal.hpp"

namespace kestrun::domain {
namespace {

struct UseRule {
    const char* key;
    const char* tooMany;  // followed by the time to wait and "."
    // A pointer to the member of the settings, so the rule names its rate without needing the
    // settings object; `take` applies it to its own.
    UsageRate UsageLimitSettings::*rate;
};

UseRule ruleOf(UsageLimits::Use use) {
    switch (use) {
        case UsageLimits::Use::Message:
            return {"messages", "Du sendest zu viele Nachrichten. Bitte warte ",
                    &UsageLimitSettings::messages};
        case UsageLimits::Use::Upload:
            return {"uploads", "Du lädst zu viele Dateien hoch. Bitte warte ", &UsageLimitSettings::uploads};
        case UsageLimits::Use::LinkPreview:
            return {"link-previews", "Zu viele Linkvorschauen in kurzer Zeit. Bitte warte ",
                    &UsageLimitSettings::link_previews};
        case UsageLimits::Use::FriendRequest:
            return {"friend-requests", "Du hast zu viele Freundschaftsanfragen gesendet. Bitte warte ",
                    &UsageLimitSettings::friend_requests};
    }
    // Reached only by a value outside the enumeration, which then counts as a message.
    return {"messages", "Du sendest zu viele Nachrichten. Bitte warte ", &UsageLimitSettings::messages};
}

}  // namespace

UsageLimits::UsageLimits(SharedLimit& limits, UsageLimitSettings settings)
    : limits_(limits), settings_(settings) {}

void UsageLimits::take(Use use, const std::string& userId) {
    UseRule rule = ruleOf(use);
    const UsageRate& rate = settings_.*rule.rate;
    // Without a limit the use is not counted at all.
    if (rate.most <= 0) return;
    // The rule's key keeps the kinds apart: an upload by user 7 counts under "usage/uploads/7" and
    // takes nothing from that user's messages.
    auto admission = limits_.admit(std::string("usage/") + rule.key + "/" + userId, rate.window, rate.most);
    if (admission.admitted) return;
    int seconds = secondsToWait(admission.count.until_fewer);
    throw Refusal::tooMany(rule.tooMany + waitingTime(seconds) + ".", seconds);
}

std::string waitingTime(int seconds) {
    if (seconds <= 90) return std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden");
    // Rounded up so that nobody returns too early: 91 seconds become 2 minutes, 121 become 3.
    // Since seconds are used up to 90, one minute never occurs and the plural always fits.
    int minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + " Minuten";
}

int secondsToWait(std::chrono::milliseconds untilFewer) {
    // Rounds up as well: 1001 ms give 2 seconds, and 0 ms are raised to 1 below.
    auto seconds = (untilFewer.count() + 999) / 1000;
    return seconds < 1 ? 1 : static_cast<int>(seconds);
}

}  // namespace kestrun::domain
