#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/Clock.hpp"
#include "domain/MailSender.hpp"
#include "domain/RateLimiter.hpp"
#include "domain/SessionCache.hpp"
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
    unsigned auth_rate_per_address = 30;
    unsigned auth_rate_per_account = 10;
    std::int64_t password_reset_seconds = 3600;
    std::int64_t email_change_seconds = 24 * 3600;
};

// Accounts and sessions: registration, sign-in, password reset and e-mail change.
// Every refusal is a Refusal with a German text. `address` is the client's network address.
class AuthService {
  public:
    AuthService(store::Database& database, MailSender& mail, AuthSettings settings,
                Clock clock = systemSeconds);

    model::SignedIn registerUser(const std::string& username, const std::string& email,
                                 const std::string& password, const std::string& address);
    model::SignedIn login(const std::string& email, const std::string& password, const std::string& address);
    // Answers the same whether or not an account has this address.
    void forgotPassword(const std::string& email, const std::string& address);
    void resetPassword(const std::string& token, const std::string& password, const std::string& address);
    void confirmEmail(const std::string& token, const std::string& address);
    // Sends a confirmation link to the new address; returns the text to show.
    std::string requestEmailChange(const model::User& user, const std::string& newEmail,
                                   const std::string& password, const std::string& address);

    // The user of a valid bearer token. A session once read is trusted for a minute at most, until
    // `revokeSessions` names its user.
    std::optional<model::User> authenticate(const std::string& token);

    // Ends what this node trusts of the user's sessions, at once: call it wherever sessions end (sign-out,
    // password reset, account deletion), also when another node reports such an end.
    void revokeSessions(const std::string& userId);

  private:
    void limitAddress(const std::string& address);
    void limitAccount(const std::string& accountKey);
    model::SignedIn startSession(const model::User& user);
    std::string link(const std::string& route, const std::string& token) const;

    store::UserRepository users_;
    store::SessionRepository sessions_;
    SessionCache verifiedSessions_;
    store::AccountTokenRepository tokens_;
    MailSender& mail_;
    AuthSettings settings_;
    Clock clock_;
    RateLimiter perAddress_;
    RateLimiter perAccount_;
    std::string dummyPasswordHash_;
};

}  // namespace kestrun::domain
