/*
 * Slows down password guessing and reset-mail floods by counting events under string keys in the
 * shared limit. A sign-in passes admitSignIn before its password is checked, and a failed one is
 * reported to countFailure, whose counts the next admitSignIn reads. Failures are kept per
 * address, per account and per pair of both; the pair decides who has to take turns. Reset
 * requests use keys of their own, so they do not touch the sign-in counts.
 */
#include "domain/SignInLimits.hpp"

#include <algorithm>

#include "domain/Refusal.hpp"
#include "domain/UsageLimits.hpp"

namespace kestrun::domain {
namespace {

constexpr std::chrono::milliseconds kResetWindow = std::chrono::hours(1);

// An address holds no "/", so the pair keys cannot collide whatever the e-mail address holds.
std::string accountFailures(const std::string& account) { return "signin/failures/account/" + account; }
std::string addressFailures(const std::string& address) { return "signin/failures/address/" + address; }
std::string pairFailures(const std::string& account, const std::string& address) {
    return "signin/failures/pair/" + address + "/" + account;
}
std::string turns(const std::string& account) { return "signin/turns/" + account; }
std::string resetRequests(const std::string& address) { return "reset/address/" + address; }
std::string resetAsked(const std::string& account, const std::string& address) {
    return "reset/pair/" + address + "/" + account;
}
std::string resetMails(const std::string& account) { return "reset/mails/" + account; }

// Each text passed in ends with "Bitte warte ", so the waiting time and the full stop complete the
// sentence: 45 seconds gives "Bitte warte 45 Sekunden."
[[noreturn]] void refuseFor(const char* tooMany, std::chrono::milliseconds untilFewer) {
    int seconds = secondsToWait(untilFewer);
    throw Refusal::tooMany(tooMany + waitingTime(seconds) + ".", seconds);
}

}  // namespace

SignInLimits::SignInLimits(SharedLimit& limits, SignInLimitSettings settings)
    : limits_(limits), settings_(settings) {}

std::chrono::milliseconds SignInLimits::delayAfter(int failures) const {
    // With the default settings 10 failures give 1 s, 13 give 8 s, and 19 would give 512 s but are
    // cut to 5 minutes. The clamp keeps the shift between 0 and 30 bits however many failures pile
    // up.
    int doublings = std::clamp(failures - settings_.failures_per_account, 0, 30);
    auto delay = settings_.first_delay * (std::int64_t{1} << doublings);
    // If the longest delay is set below the first, the first delay applies throughout.
    return std::min(delay, std::max(settings_.longest_delay, settings_.first_delay));
}

void SignInLimits::admitSignIn(const std::string& account, const std::string& address) {
    if (settings_.failures_per_address > 0) {
        auto fromAddress = limits_.count(addressFailures(address), settings_.failure_window);
        if (fromAddress.events >= settings_.failures_per_address)
            refuseFor("Zu viele fehlgeschlagene Anmeldungen von deinem Netzwerk aus. Bitte warte ",
                      fromAddress.until_fewer);
    }
    if (settings_.failures_per_account <= 0) return;
    int failures = limits_.count(accountFailures(account), settings_.failure_window).events;
    if (failures < settings_.failures_per_account) return;
    // An address with no recent failure on this account leaves here without using up a turn.
    if (limits_.count(pairFailures(account, address), settings_.failure_window).events == 0) return;
    // Taking the turn is one step, so parallel attempts from many addresses or nodes get one turn together.
    auto turn = limits_.admit(turns(account), delayAfter(failures), 1);
    if (!turn.admitted)
        refuseFor("Zu viele fehlgeschlagene Anmeldungen bei diesem Konto. Bitte warte ",
                  turn.count.until_fewer);
}

void SignInLimits::countFailure(const std::string& account, const std::string& address) {
    if (settings_.failures_per_address > 0) limits_.mark(addressFailures(address), settings_.failure_window);
    if (settings_.failures_per_account <= 0) return;
    // The count returned includes this failure, which is why it can be compared with the limit
    // below.
    int failures = limits_.mark(accountFailures(account), settings_.failure_window).events;
    limits_.mark(pairFailures(account, address), settings_.failure_window);
    // The failure that starts the turns counts as the first turn, so the next attempt already waits.
    if (failures == settings_.failures_per_account) limits_.mark(turns(account), delayAfter(failures));
}

bool SignInLimits::admitResetMail(const std::string& account, const std::string& address) {
    if (settings_.reset_requests_per_address > 0) {
        auto request =
            limits_.admit(resetRequests(address), kResetWindow, settings_.reset_requests_per_address);
        if (!request.admitted)
            refuseFor(
                "Zu viele Anfragen zum Zurücksetzen des Passworts von deinem Netzwerk aus. Bitte warte ",
                request.count.until_fewer);
    }
    if (settings_.reset_mails_per_account <= 0) return true;
    // The pair is marked on each request that gets this far, so asking again renews the hour in
    // which the address counts as known.
    bool firstFromAddress = limits_.mark(resetAsked(account, address), kResetWindow).events == 1;
    if (firstFromAddress) {
        // A first request is counted but not limited. With a limit of 3, three new addresses each
        // get a mail, and a repeated request then gets none until the count drops.
        limits_.mark(resetMails(account), kResetWindow);
        return true;
    }
    return limits_.admit(resetMails(account), kResetWindow, settings_.reset_mails_per_account).admitted;
}

}  // namespace kestrun::domain
