#pragma once

#include <chrono>
#include <string>

#include "domain/SharedLimit.hpp"

namespace kestrun::domain {

// The operator's settings; a count of 0 lifts its limit. Failures are counted within `failure_window`,
// reset requests within an hour.
struct SignInLimitSettings {
    // Failed sign-ins of one account, from all addresses, after which the addresses that failed on it
    // take turns: between two of their attempts lies a delay that starts at `first_delay` and doubles
    // with every further failure up to `longest_delay`.
    int failures_per_account = 10;
    // Failed sign-ins from one address, whichever accounts they name: guessing one password on many
    // accounts stops there.
    int failures_per_address = 50;
    std::chrono::milliseconds failure_window{std::chrono::hours(1)};
    std::chrono::milliseconds first_delay{std::chrono::seconds(1)};
    std::chrono::milliseconds longest_delay{std::chrono::minutes(5)};
    // Reset mails of one account that addresses which asked for it before may still cause.
    int reset_mails_per_account = 3;
    // Reset requests from one address, whichever accounts they name.
    int reset_requests_per_address = 10;
};

// Decides which sign-ins and password-reset mails go ahead, counted in the shared limit so that every node
// decides alike. Nobody else's failures ever shut the owner out: an address without recent failures on an
// account is never held to that account's delay, and one that has not asked for the account's reset mail
// within the hour always gets one. `account` is the normalised e-mail address, known to us or not, so the
// answers tell nobody which addresses have accounts. Refusals are "too many" with the time to wait.
class SignInLimits {
  public:
    SignInLimits(SharedLimit& limits, SignInLimitSettings settings);

    // Before the password is checked: refuses the attempt when the address or the account must wait,
    // else lets it go ahead and, while the account takes turns, takes this attempt's turn.
    void admitSignIn(const std::string& account, const std::string& address);
    // After a wrong password (or an unknown account).
    void countFailure(const std::string& account, const std::string& address);
    // The delay between turns once the account has this many failures.
    std::chrono::milliseconds delayAfter(int failures) const;

    // Refuses the request when the address asked too often; otherwise answers whether a mail may go out.
    bool admitResetMail(const std::string& account, const std::string& address);

  private:
    SharedLimit& limits_;
    SignInLimitSettings settings_;
};

}  // namespace kestrun::domain
