/*
 * Issues and checks the secrets that stand for a user: session tokens at registration and sign-in,
 * and tokens sent in links for a password reset or e-mail change. The store is given hashes of
 * tokens and passwords, while the plain token goes to the caller or into a link. Methods that take
 * an address count the request against it before they look at an account. A bearer token is
 * checked through a session cache with the database behind it, so ending sessions means deleting
 * them first and then clearing that cache; otherwise a request in between could cache them again.
 */
#include "domain/AuthService.hpp"

#include <chrono>

#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/AccountTokenRepository.hpp"
#include "store/SessionRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::domain {
namespace {

// One text for a malformed address, an unknown one and a wrong password, so the reply does not
// tell which it was.
const char* const kWrongCredentials = "E-Mail oder Passwort ist falsch.";
const char* const kTooManyAttempts =
    "Zu viele Versuche. Bitte warte eine Minute und versuche es dann erneut.";

// Returns only for Done, so the code after a call may take the redemption as successful.
// EmailTaken can occur although requestEmailChange found the address free, because another account
// may have taken it before the link was opened.
void refuseRedemption(store::Redemption outcome) {
    switch (outcome) {
        case store::Redemption::Done:
            return;
        case store::Redemption::Unknown:
            throw Refusal(RefusalKind::BadRequest, "Dieser Link ist ungültig. Bitte fordere einen neuen an.");
        case store::Redemption::Expired:
            throw Refusal(RefusalKind::BadRequest,
                          "Dieser Link ist abgelaufen. Bitte fordere einen neuen an.");
        case store::Redemption::AlreadyUsed:
            throw Refusal(RefusalKind::BadRequest, "Dieser Link wurde bereits verwendet.");
        case store::Redemption::EmailTaken:
            throw Refusal(RefusalKind::Conflict,
                          "Diese E-Mail-Adresse wird inzwischen von einem anderen Konto verwendet.");
    }
}

}  // namespace

// `signInLimits_` reads `settings_`, not the parameter that was moved from. Members are
// initialized in the order of their declaration, so `settings_` has to stay declared before it.
AuthService::AuthService(store::Database& database, MailSender& mail, AuthSettings settings,
                         SharedLimit& limits, Clock clock)
    : database_(database),
      lookAlikes_(database),
      mail_(mail),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      limits_(limits),
      signInLimits_(limits, settings_.sign_in),
      // Sign-in attempts for unknown addresses verify against this, so they take as long as real ones.
      dummyPasswordHash_(hashPassword(newSecretToken())) {}

void AuthService::limitAddress(const std::string& address) {
    // The prefix keeps these counts apart from those of limitAccount in the shared limits.
    limit("auth:address:" + address, settings_.auth_rate_per_address);
}

void AuthService::limitAccount(const std::string& accountKey) {
    limit("auth:account:" + accountKey, settings_.auth_rate_per_account);
}

// Refused requests count too: who keeps trying waits until a minute has passed without a try too many.
// A limit of 0 means none.
void AuthService::limit(const std::string& key, unsigned perMinute) {
    if (perMinute == 0) return;
    // The request is marked before the comparison. With a limit of 30, a count of 30 passes and 31
    // is refused.
    if (limits_.mark(key, std::chrono::minutes(1)).events > static_cast<int>(perMinute))
        throw Refusal(RefusalKind::TooManyRequests, kTooManyAttempts);
}

model::SignedIn AuthService::startSession(const model::User& user) {
    store::SessionRepository sessions(database_);
    model::SignedIn result{newSecretToken(), user};
    std::int64_t now = clock_();
    // Only the hash is stored, so the plain token in `result` cannot be read back later. The
    // expiry is in seconds: 90 days add 7,776,000. Widening the days first keeps the product from
    // wrapping in 32 bits, which it would from 49,711 days on.
    sessions.create(hashToken(result.token), user.id, now,
                    now + std::int64_t{settings_.session_days} * 86400);
    return result;
}

std::string AuthService::link(const std::string& route, const std::string& token) const {
    // The parts are joined as they are: the route brings the slash, so `public_url` should not end
    // in one.
    return settings_.public_url + route + "?token=" + token;
}

model::SignedIn AuthService::registerUser(const std::string& username, const std::string& email,
                                          const std::string& password, const std::string& address) {
    store::UserRepository users(database_);
    limitAddress(address);
    model::User user;
    user.username = normalizeUsername(username);
    user.email = normalizeEmail(email);
    checkPassword(password);
    std::string skeleton = lookAlikes_.checkUsername(user.username, "");
    user.id = newUuid();
    user.created_at = isoTimestamp();
    // Whether the name or address is taken is read from the outcome of the insertion itself, not
    // from an earlier lookup that another registration could overtake. The session starts only
    // after the account exists.
    switch (users.create(user, usernameKey(user.username), skeleton, hashPassword(password))) {
        case store::UniqueField::Username:
            throw Refusal(RefusalKind::Conflict, "Dieser Benutzername ist bereits vergeben.");
        case store::UniqueField::Email:
            throw Refusal(RefusalKind::Conflict, "Diese E-Mail-Adresse wird bereits verwendet.");
        case store::UniqueField::None:
            break;
    }
    return startSession(user);
}

model::SignedIn AuthService::login(const std::string& email, const std::string& password,
                                   const std::string& address) {
    store::UserRepository users(database_);
    limitAddress(address);
    std::string normalized;
    try {
        // A malformed address is answered like wrong credentials instead of with the validation's
        // own refusal.
        normalized = normalizeEmail(email);
    } catch (const Refusal&) {
        throw Refusal(RefusalKind::Unauthorized, kWrongCredentials);
    }
    // Asked before the lookup, so known and unknown addresses are treated alike. The normalized
    // form is used here and in countFailure, so that different spellings of an address share their
    // count.
    signInLimits_.admitSignIn(normalized, address);
    auto credentials = users.findCredentialsByEmail(normalized);
    // Runs even when no account was found; returning early would make unknown addresses answer
    // faster. The test of `credentials` below also guards the later dereference.
    bool valid = verifyPassword(credentials ? credentials->password_hash : dummyPasswordHash_, password);
    if (!credentials || !valid) {
        signInLimits_.countFailure(normalized, address);
        throw Refusal(RefusalKind::Unauthorized, kWrongCredentials);
    }
    return startSession(credentials->user);
}

void AuthService::forgotPassword(const std::string& email, const std::string& address) {
    store::UserRepository users(database_);
    limitAddress(address);
    // A malformed address is refused here, which depends on its form alone and says nothing about
    // accounts.
    std::string normalized = normalizeEmail(email);
    // Decided before the lookup and in the same way for unknown addresses, so the answer tells nothing.
    bool mayMail = signInLimits_.admitResetMail(normalized, address);
    auto credentials = users.findCredentialsByEmail(normalized);
    if (!credentials || !mayMail) return;
    // The hour named in the text is the default `password_reset_seconds` of 3600 written out, so
    // the two have to change together.
    mail_.send({credentials->user.email, "Kestrun: Passwort zurücksetzen",
                "Hallo " + credentials->user.username +
                    ",\n\njemand – hoffentlich du – möchte das Passwort deines Kestrun-Kontos zurücksetzen. "
                    "Über diesen Link vergibst du ein neues Passwort:\n\n" +
                    resetLinkFor(credentials->user) +
                    "\n\nDer Link ist eine Stunde lang gültig und funktioniert nur einmal. Wenn du das nicht "
                    "warst, ignoriere diese E-Mail einfach; dein Passwort bleibt dann unverändert.\n"});
}

std::string AuthService::resetLinkFor(const model::User& user) {
    store::AccountTokenRepository tokens(database_);
    std::string token = newSecretToken();
    // A reset carries no address; requestEmailChange passes the new one in this place.
    tokens.create(hashToken(token), store::TokenPurpose::PasswordReset, user.id, std::nullopt,
                  clock_() + settings_.password_reset_seconds);
    return link("/reset-password", token);
}

// Skips the request count and mail pacing of forgotPassword, and its result does tell whether an
// account exists. A malformed address still throws.
std::optional<std::string> AuthService::passwordResetLink(const std::string& email) {
    store::UserRepository users(database_);
    auto credentials = users.findCredentialsByEmail(normalizeEmail(email));
    if (!credentials) return std::nullopt;
    return resetLinkFor(credentials->user);
}

void AuthService::resetPassword(const std::string& token, const std::string& password,
                                const std::string& address) {
    store::AccountTokenRepository tokens(database_);
    limitAddress(address);
    // Checked before the token is redeemed, so a password that is refused does not use up the
    // link.
    checkPassword(password);
    auto reset = tokens.redeemPasswordReset(hashToken(token), hashPassword(password), clock_());
    refuseRedemption(reset.outcome);
    // Reached only after a successful redemption; a refused link ends no sessions.
    revokeSessions(reset.userId);
}

void AuthService::confirmEmail(const std::string& token, const std::string& address) {
    store::AccountTokenRepository tokens(database_);
    limitAddress(address);
    // Sessions go on after the change, since they are tied to the user's id and not to the
    // address.
    refuseRedemption(tokens.redeemEmailChange(hashToken(token), clock_()));
}

std::string AuthService::requestEmailChange(const model::User& user, const std::string& newEmail,
                                            const std::string& password, const std::string& address) {
    store::UserRepository users(database_);
    store::AccountTokenRepository tokens(database_);
    limitAddress(address);
    // Counted per account as well, which bounds password guesses through a signed-in session even
    // when the client's address changes.
    limitAccount(user.id);
    std::string normalized = normalizeEmail(newEmail);
    // The hash and current address are looked up again rather than taken from the caller's `user`,
    // which may be out of date.
    auto credentials = users.findCredentialsById(user.id);
    if (!credentials || !verifyPassword(credentials->password_hash, password)) {
        throw Refusal(RefusalKind::Forbidden, "Das Passwort ist falsch.");
    }
    if (normalized == credentials->user.email) {
        throw Refusal(RefusalKind::BadRequest, "Das ist bereits deine E-Mail-Adresse.");
    }
    if (users.emailTaken(normalized)) {
        throw Refusal(RefusalKind::Conflict, "Diese E-Mail-Adresse wird bereits verwendet.");
    }
    std::string token = newSecretToken();
    // The new address is stored with the token and the account is left as it is; confirmEmail
    // makes the change when the link is redeemed.
    tokens.create(hashToken(token), store::TokenPurpose::EmailChange, user.id, normalized,
                  clock_() + settings_.email_change_seconds);
    mail_.send(
        {normalized, "Kestrun: Neue E-Mail-Adresse bestätigen",
         "Hallo " + credentials->user.username +
             ",\n\nbitte bestätige, dass du dich bei Kestrun künftig mit dieser E-Mail-Adresse anmelden "
             "möchtest:\n\n" +
             link("/confirm-email", token) +
             "\n\nDer Link ist 24 Stunden lang gültig und funktioniert nur einmal. Bis zur Bestätigung "
             "bleibt deine bisherige Adresse gültig. Wenn du das nicht warst, ignoriere diese E-Mail.\n"});
    return "Bestätigungslink wurde an " + normalized + " gesendet";
}

std::optional<model::User> AuthService::authenticate(const std::string& token) {
    auto session = verify(token);
    if (!session) return std::nullopt;
    return std::move(session->user);
}

std::optional<VerifiedSession> AuthService::verify(const std::string& token) {
    store::UserRepository users(database_);
    store::SessionRepository sessions(database_);
    if (token.empty()) return std::nullopt;
    std::string tokenHash = hashToken(token);
    std::int64_t now = clock_();
    auto userId = verifiedSessions_.userOf(tokenHash, now);
    if (!userId) {
        // Taken before the session is read, so that it marks the state the read belongs to. A
        // revocation during the read then lies after this mark and can be noticed when the session
        // is remembered.
        auto readAt = verifiedSessions_.generation();
        auto session = sessions.findValid(tokenHash, now);
        if (!session) return std::nullopt;
        verifiedSessions_.remember(tokenHash, session->userId, session->expiresAt, now, readAt);
        userId = session->userId;
    }
    // The cache yields only a user id. The user is looked up on each call, so a remembered session
    // is of no use once its account is no longer found.
    auto user = users.findById(*userId);
    if (!user) return std::nullopt;
    return VerifiedSession{std::move(*user), std::move(tokenHash)};
}

void AuthService::signOut(const std::string& token) {
    store::SessionRepository sessions(database_);
    if (token.empty()) return;
    std::string tokenHash = hashToken(token);
    // The removal tells whose session it was; when it names nobody, no listener is called.
    auto userId = sessions.remove(tokenHash);
    if (userId) revoke({*userId, tokenHash});
}

void AuthService::forgetSessions(const EndedSessions& ended) {
    // The cache drops all of the user's entries, also for one session: the others are read again.
    verifiedSessions_.revoke(ended.userId);
    // Calling an empty std::function would throw, so a listener that was not set is skipped.
    if (endedListener_) endedListener_(ended);
}

void AuthService::revokeSessions(const std::string& userId) { revoke({userId, ""}); }

void AuthService::revoke(const EndedSessions& ended) {
    // This node forgets first, then other nodes are told. They call forgetSessions, not this
    // method, so the news is not announced again by each receiver.
    forgetSessions(ended);
    if (revokeListener_) revokeListener_(ended);
}

void AuthService::onRevoke(std::function<void(const EndedSessions&)> listener) {
    revokeListener_ = std::move(listener);
}

void AuthService::onSessionsEnded(std::function<void(const EndedSessions&)> listener) {
    endedListener_ = std::move(listener);
}

}  // namespace kestrun::domain
