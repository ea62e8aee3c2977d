#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "domain/Clock.hpp"
#include "domain/LookAlikeNames.hpp"
#include "domain/MailSender.hpp"
#include "domain/SessionCache.hpp"
#include "domain/SharedLimit.hpp"
#include "domain/SignInLimits.hpp"
#include "model/User.hpp"
#include "store/AccountTokenRepository.hpp"
#include "store/SessionRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

struct AuthSettings {
    std::string public_url;  // origin of the web client, for links in mails
    unsigned session_days = 90;
    unsigned auth_rate_per_address = 30;  // any of these requests, per minute
    unsigned auth_rate_per_account = 10;  // e-mail change requests of a signed-in account, per minute
    SignInLimitSettings sign_in;
    std::int64_t password_reset_seconds = 3600;
    std::int64_t email_change_seconds = 24 * 3600;
};

// Accounts and sessions: registration, sign-in, password reset and e-mail change.
// Every refusal is a Refusal with a German text. `address` is the client's network address. Requests are
// counted per address within a minute in `limits`, which all nodes share; failed sign-ins and reset mails
// are paced there as `SignInLimits` decides, so that no stranger can lock the owner out.
class AuthService {
  public:
    AuthService(store::Database& database, MailSender& mail, AuthSettings settings, SharedLimit& limits,
                Clock clock = systemSeconds);

    model::SignedIn registerUser(const std::string& username, const std::string& email,
                                 const std::string& password, const std::string& address);
    model::SignedIn login(const std::string& email, const std::string& password, const std::string& address);
    // Answers the same whether or not an account has this address.
    void forgotPassword(const std::string& email, const std::string& address);
    // A fresh password-reset link for the account with this address, for an operator to hand over; none
    // when no account has it.
    std::optional<std::string> passwordResetLink(const std::string& email);
    void resetPassword(const std::string& token, const std::string& password, const std::string& address);
    void confirmEmail(const std::string& token, const std::string& address);
    // Sends a confirmation link to the new address; returns the text to show.
    std::string requestEmailChange(const model::User& user, const std::string& newEmail,
                                   const std::string& password, const std::string& address);

    // The user of a valid bearer token. A session once read is trusted for a minute at most, until
    // `revokeSessions` names its user.
    std::optional<model::User> authenticate(const std::string& token);

    // Ends what this node trusts of the user's sessions, at once: call it wherever sessions end (sign-out,
    // password reset, account deletion). The listener hears of it, so that other nodes forget them too.
    void revokeSessions(const std::string& userId);
    // Forgets what this node trusts of the user's sessions after another node ended them; tells no one.
    void forgetSessionsOf(const std::string& userId);
    // Set once before the service is used.
    void onRevoke(std::function<void(const std::string& userId)> listener);

  private:
    void limitAddress(const std::string& address);
    void limitAccount(const std::string& accountKey);
    void limit(const std::string& key, unsigned perMinute);
    model::SignedIn startSession(const model::User& user);
    std::string link(const std::string& route, const std::string& token) const;
    // Stores a new reset token for the user; answers the link that redeems it.
    std::string resetLinkFor(const model::User& user);

    store::UserRepository users_;
    LookAlikeNames lookAlikes_;
    store::SessionRepository sessions_;
    SessionCache verifiedSessions_;
    store::AccountTokenRepository tokens_;
    MailSender& mail_;
    AuthSettings settings_;
    Clock clock_;
    SharedLimit& limits_;
    SignInLimits signInLimits_;
    std::string dummyPasswordHash_;
    std::function<void(const std::string&)> revokeListener_;
};

}  // namespace kestrun::domain
