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

// Sessions that ended: the one whose token has `tokenHash` (a sign-out on one device) or, when it is
// empty, every session of the user (a password reset).
struct EndedSessions {
    std::string userId;
    std::string tokenHash;

    bool covers(const std::string& sessionUserId, const std::string& sessionTokenHash) const {
        return sessionUserId == userId && (tokenHash.empty() || tokenHash == sessionTokenHash);
    }
};

// The user of a valid bearer token and the hash that names the session among the user's others.
struct VerifiedSession {
    model::User user;
    std::string tokenHash;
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
    std::optional<VerifiedSession> verify(const std::string& token);

    // Ends the session of this token (a sign-out); the user's other sessions go on. An unknown or
    // ended token is no error: the client is signed out either way.
    void signOut(const std::string& token);

    // Ends what this node trusts of all the user's sessions, at once: call it wherever they all end (a
    // password reset) after they were deleted. Both listeners hear of it: the revocation listener, so that
    // other nodes forget them too, and the ended-sessions listener, so that their open connections close.
    void revokeSessions(const std::string& userId);
    // Forgets what this node trusts of these sessions after another node ended them; tells only the
    // ended-sessions listener, whose connections here have to close as well.
    void forgetSessions(const EndedSessions& ended);
    // Each set once before the service is used.
    void onRevoke(std::function<void(const EndedSessions&)> listener);
    void onSessionsEnded(std::function<void(const EndedSessions&)> listener);

  private:
    void limitAddress(const std::string& address);
    void limitAccount(const std::string& accountKey);
    void limit(const std::string& key, unsigned perMinute);
    model::SignedIn startSession(const model::User& user);
    std::string link(const std::string& route, const std::string& token) const;
    // Stores a new reset token for the user; answers the link that redeems it.
    std::string resetLinkFor(const model::User& user);
    void revoke(const EndedSessions& ended);

    store::Database& database_;
    LookAlikeNames lookAlikes_;
    SessionCache verifiedSessions_;
    MailSender& mail_;
    AuthSettings settings_;
    Clock clock_;
    SharedLimit& limits_;
    SignInLimits signInLimits_;
    std::string dummyPasswordHash_;
    std::function<void(const EndedSessions&)> revokeListener_;
    std::function<void(const EndedSessions&)> endedListener_;
};

}  // namespace kestrun::domain
