/*
 * Tests sign-in, sessions, mailed links and rate limits of the auth service against a real
 * database, once per engine. The fixture gives the service a mail sender that records instead of
 * sending, and two clocks moved by hand: `now_` ages sessions and links, `steadyNow_` drives the
 * rate limits. A typical test registers a user, takes a token out of the last recorded mail, moves
 * `now_` to just before or onto a deadline, and compares the refusal's German text, where an empty
 * text means success.
 */
#include <gtest/gtest.h>

#include <regex>

#include "TestDatabase.hpp"
#include "domain/AuthService.hpp"
#include "domain/Crypto.hpp"
#include "domain/LocalSharedLimit.hpp"
#include "domain/Refusal.hpp"
#include "store/Migrations.hpp"

using namespace kestrun;
using domain::Refusal;

namespace {

class RecordingMail : public domain::MailSender {
  public:
    void send(const domain::OutgoingMail& mail) override { sent.push_back(mail); }
    std::vector<domain::OutgoingMail> sent;

    // Looks at the newest mail only, so a test must fetch a token before it causes the next mail.
    // Gives an empty string when there is no mail or its link has another route.
    std::string tokenOfLastLink(const std::string& route) const {
        std::smatch match;
        // The token ends at the first character outside this class, so text after the link is not
        // taken along.
        std::regex link("https://chat\\.example" + route + "\\?token=([A-Za-z0-9_-]+)");
        if (sent.empty() || !std::regex_search(sent.back().text, match, link)) return "";
        return match[1];
    }
};

// The refusal's message, or an empty string when the action went through. Other exceptions pass on
// and fail the test. Loops that only use up attempts call it to swallow the refusals.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const Refusal& error) {
        return error.what();
    }
    return "";
}

}  // namespace

class AuthServiceTest : public testing::TestWithParam<std::string> {
  protected:
    AuthServiceTest() : test_(GetParam()) {
        // The tables must exist before the service is used on this database.
        store::migrate(test_.database());
        domain::AuthSettings settings;
        settings.public_url = "https://chat.example";
        // Two days, which `SessionsExpire` counts on.
        settings.session_days = 2;
        auth_ = std::make_unique<domain::AuthService>(test_.database(), mail_, settings, limits_,
                                                      [this] { return now_; });
    }

    TestDatabase test_;
    RecordingMail mail_;
    // Stands still unless a test moves it, so waiting times come out exact.
    std::chrono::steady_clock::time_point steadyNow_{std::chrono::hours(1)};
    domain::LocalSharedLimit limits_{[this] { return steadyNow_; }};
    // Seconds. Moving it leaves the rate limits untouched, as they read `steadyNow_`.
    std::int64_t now_ = 1'800'000'000;
    // Declared last and so destroyed first: the service works with the members above.
    std::unique_ptr<domain::AuthService> auth_;
};

TEST_P(AuthServiceTest, StoresOnlyTheHashOfSessionTokens) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auto stored = test_.database().read([](soci::session& sql) {
        std::string hash;
        // One registration has made one session, so the query needs no condition.
        sql << "SELECT token_hash FROM sessions", soci::into(hash);
        return hash;
    });
    EXPECT_EQ(stored, domain::hashToken(session.token));
    EXPECT_EQ(auth_->authenticate(session.token)->id, session.user.id);
    // The stored hash must not work as a token, or reading the table would be enough to sign in.
    EXPECT_FALSE(auth_->authenticate(stored).has_value());
}

TEST_P(AuthServiceTest, SessionsExpire) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    // 172799 seconds, the last one in which a two-day session is valid. This check may also leave
    // the session remembered for a minute, so the next one shows that remembering does not outlast
    // the expiry.
    now_ += 2 * 86400 - 1;
    EXPECT_TRUE(auth_->authenticate(session.token).has_value());
    now_ += 1;
    EXPECT_FALSE(auth_->authenticate(session.token).has_value());
}

TEST_P(AuthServiceTest, AVerifiedSessionIsTrustedForAMinuteUntilItsUserIsRevoked) {
    auto anna = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auto berta = auth_->registerUser("Berta", "berta@example.org", "richtig-geheim", "a");
    ASSERT_TRUE(auth_->authenticate(anna.token).has_value());
    ASSERT_TRUE(auth_->authenticate(berta.token).has_value());
    // With the rows gone, only what the service remembers can still vouch for the two tokens.
    test_.database().write([](soci::session& sql) { sql << "DELETE FROM sessions"; });

    now_ += 59;
    EXPECT_TRUE(auth_->authenticate(anna.token).has_value());
    auth_->revokeSessions(anna.user.id);
    EXPECT_FALSE(auth_->authenticate(anna.token).has_value());
    EXPECT_TRUE(auth_->authenticate(berta.token).has_value());
    // Sixty seconds after the first check. The use at 59 seconds did not extend the minute, so the
    // database is asked again and has no row.
    now_ += 1;
    EXPECT_FALSE(auth_->authenticate(berta.token).has_value());
}

TEST_P(AuthServiceTest, APasswordResetEndsEverySessionOfTheUserAtOnce) {
    auto first = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auto second = auth_->login("anna@example.org", "richtig-geheim", "b");
    auto other = auth_->registerUser("Berta", "berta@example.org", "richtig-geheim", "a");
    // Has each session verified once, so that the reset must also end sessions the service
    // remembers.
    for (const auto* token : {&first.token, &second.token, &other.token})
        ASSERT_TRUE(auth_->authenticate(*token).has_value());

    auth_->forgotPassword("anna@example.org", "a");
    auth_->resetPassword(mail_.tokenOfLastLink("/reset-password"), "neues-passwort", "a");
    EXPECT_FALSE(auth_->authenticate(first.token).has_value());
    EXPECT_FALSE(auth_->authenticate(second.token).has_value());
    // Another user's session is left alone.
    EXPECT_TRUE(auth_->authenticate(other.token).has_value());
    EXPECT_TRUE(
        auth_->authenticate(auth_->login("anna@example.org", "neues-passwort", "a").token).has_value());
}

// What the listeners heard, as "user|hash" with an empty hash for all of a user's sessions.
struct HeardEnds {
    std::vector<std::string> revoked;
    std::vector<std::string> ended;
};

// Joins both parts into one string, so a single comparison checks user and session together.
std::string endOf(const std::string& userId, const std::string& tokenHash) {
    return userId + "|" + tokenHash;
}

TEST_P(AuthServiceTest, SigningOutEndsOnlyThatSessionAndNamesItToBothListeners) {
    HeardEnds heard;
    auth_->onRevoke(
        [&](const domain::EndedSessions& e) { heard.revoked.push_back(endOf(e.userId, e.tokenHash)); });
    auth_->onSessionsEnded(
        [&](const domain::EndedSessions& e) { heard.ended.push_back(endOf(e.userId, e.tokenHash)); });
    auto laptop = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auto phone = auth_->login("anna@example.org", "richtig-geheim", "b");
    // Verifying both tokens first makes the service remember them; signing out has to undo that
    // for the laptop alone.
    ASSERT_EQ(auth_->verify(laptop.token)->tokenHash, domain::hashToken(laptop.token));
    ASSERT_TRUE(auth_->verify(phone.token).has_value());

    auth_->signOut(laptop.token);
    EXPECT_FALSE(auth_->verify(laptop.token).has_value());
    EXPECT_EQ(auth_->verify(phone.token)->user.id, laptop.user.id);
    // Exactly one entry each: the listeners get the token's hash, not the token.
    std::vector<std::string> expected{endOf(laptop.user.id, domain::hashToken(laptop.token))};
    EXPECT_EQ(heard.revoked, expected);
    EXPECT_EQ(heard.ended, expected);

    // A second sign-out with the same token, or one with a token nobody has, ends nothing more.
    auth_->signOut(laptop.token);
    auth_->signOut("kein-token");
    auth_->signOut("");
    EXPECT_EQ(heard.ended.size(), 1U);
    EXPECT_TRUE(auth_->verify(phone.token).has_value());
}

TEST_P(AuthServiceTest, APasswordResetEndsAllSessionsAndAnotherNodesEndIsNotAnnouncedAgain) {
    HeardEnds heard;
    auth_->onRevoke(
        [&](const domain::EndedSessions& e) { heard.revoked.push_back(endOf(e.userId, e.tokenHash)); });
    auth_->onSessionsEnded(
        [&](const domain::EndedSessions& e) { heard.ended.push_back(endOf(e.userId, e.tokenHash)); });
    auto anna = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auth_->forgotPassword("anna@example.org", "a");
    auth_->resetPassword(mail_.tokenOfLastLink("/reset-password"), "neues-passwort", "a");
    // The empty hash stands for all of the user's sessions, so a reset is announced once and not
    // per session.
    std::vector<std::string> all{endOf(anna.user.id, "")};
    EXPECT_EQ(heard.revoked, all);
    EXPECT_EQ(heard.ended, all);

    auto berta = auth_->registerUser("Berta", "berta@example.org", "richtig-geheim", "a");
    ASSERT_TRUE(auth_->verify(berta.token).has_value());
    // Plays the other node: it has removed the session from the shared database, while this
    // service still remembers it from the check above.
    test_.database().write([](soci::session& sql) { sql << "DELETE FROM sessions"; });
    auth_->forgetSessions({berta.user.id, domain::hashToken(berta.token)});
    EXPECT_FALSE(auth_->verify(berta.token).has_value());
    // `onRevoke` stays silent for an end reported through `forgetSessions`, while
    // `onSessionsEnded` hears of it. Only the first tells ends begun here from those begun
    // elsewhere.
    EXPECT_EQ(heard.revoked, all);
    EXPECT_EQ(heard.ended.back(), endOf(berta.user.id, domain::hashToken(berta.token)));
}

TEST_P(AuthServiceTest, ResetLinksExpireAfterAnHourAndWorkOnce) {
    auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auth_->forgotPassword("anna@example.org", "a");
    std::string late = mail_.tokenOfLastLink("/reset-password");
    ASSERT_FALSE(late.empty());
    // Exactly one hour is already too late; the second link is used at 3599 seconds, the last one
    // that works.
    now_ += 3600;
    EXPECT_EQ(refusal([&] { auth_->resetPassword(late, "neues-passwort", "a"); }),
              "Dieser Link ist abgelaufen. Bitte fordere einen neuen an.");

    auth_->forgotPassword("anna@example.org", "a");
    std::string timely = mail_.tokenOfLastLink("/reset-password");
    // Makes sure a new mail was sent, as the old token would otherwise be read again.
    ASSERT_NE(late, timely);
    now_ += 3599;
    EXPECT_EQ(refusal([&] { auth_->resetPassword(timely, "neues-passwort", "a"); }), "");
    // A used link has a message of its own, apart from expired and invalid ones.
    EXPECT_EQ(refusal([&] { auth_->resetPassword(timely, "noch-ein-passwort", "a"); }),
              "Dieser Link wurde bereits verwendet.");
    EXPECT_NO_THROW(auth_->login("anna@example.org", "neues-passwort", "a"));
}

TEST_P(AuthServiceTest, OnlyTheNewestLinkOfAKindWorks) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    // The kinds are interleaved: change, reset, reset, change. The newest reset link is thus older
    // than the newest change link, and would fail below if a new link cancelled those of the other
    // kind.
    auth_->requestEmailChange(session.user, "erst@example.org", "richtig-geheim", "a");
    std::string olderChange = mail_.tokenOfLastLink("/confirm-email");
    auth_->forgotPassword("anna@example.org", "a");
    std::string olderReset = mail_.tokenOfLastLink("/reset-password");
    auth_->forgotPassword("anna@example.org", "a");
    std::string newerReset = mail_.tokenOfLastLink("/reset-password");
    auth_->requestEmailChange(session.user, "dann@example.org", "richtig-geheim", "a");
    std::string newerChange = mail_.tokenOfLastLink("/confirm-email");

    const char* invalid = "Dieser Link ist ungültig. Bitte fordere einen neuen an.";
    EXPECT_EQ(refusal([&] { auth_->resetPassword(olderReset, "neues-passwort", "a"); }), invalid);
    EXPECT_EQ(refusal([&] { auth_->confirmEmail(olderChange, "a"); }), invalid);
    // The refused confirmation must not have changed the address.
    EXPECT_EQ(auth_->authenticate(session.token)->email, "anna@example.org");
    // A new link of one kind leaves the newest of the other kind working.
    EXPECT_EQ(refusal([&] { auth_->confirmEmail(newerChange, "a"); }), "");
    EXPECT_EQ(auth_->authenticate(session.token)->email, "dann@example.org");
    // The reset link was mailed to the old address and still works after the address has changed.
    EXPECT_EQ(refusal([&] { auth_->resetPassword(newerReset, "neues-passwort", "a"); }), "");
}

// A change requested before the reset could otherwise still move the account to another address
// afterwards.
TEST_P(AuthServiceTest, APasswordResetCancelsAPendingChangeOfAddress) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auth_->requestEmailChange(session.user, "fremd@example.org", "richtig-geheim", "a");
    std::string change = mail_.tokenOfLastLink("/confirm-email");
    auth_->forgotPassword("anna@example.org", "a");
    auth_->resetPassword(mail_.tokenOfLastLink("/reset-password"), "neues-passwort", "a");

    EXPECT_EQ(refusal([&] { auth_->confirmEmail(change, "a"); }),
              "Dieser Link ist ungültig. Bitte fordere einen neuen an.");
    EXPECT_NO_THROW(auth_->login("anna@example.org", "neues-passwort", "a"));
}

TEST_P(AuthServiceTest, ForgottenPasswordForUnknownAddressSendsNothing) {
    // Must return without a refusal, so the caller does not learn that the address is unknown.
    auth_->forgotPassword("niemand@example.org", "a");
    EXPECT_TRUE(mail_.sent.empty());
}

TEST_P(AuthServiceTest, EmailChangeLinksExpireAfterADay) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auth_->requestEmailChange(session.user, "neu@example.org", "richtig-geheim", "a");
    std::string token = mail_.tokenOfLastLink("/confirm-email");
    // The link goes to the new address, so confirming shows that the user can read mail there.
    EXPECT_EQ(mail_.sent.back().to, "neu@example.org");
    now_ += 24 * 3600;
    EXPECT_EQ(refusal([&] { auth_->confirmEmail(token, "a"); }),
              "Dieser Link ist abgelaufen. Bitte fordere einen neuen an.");
    EXPECT_EQ(auth_->authenticate(session.token)->email, "anna@example.org");
}

TEST_P(AuthServiceTest, ATokenOfOnePurposeDoesNotServeTheOther) {
    auto session = auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    auth_->requestEmailChange(session.user, "neu@example.org", "richtig-geheim", "a");
    std::string token = mail_.tokenOfLastLink("/confirm-email");
    // The message is the one for invalid links, and does not reveal that the token serves another
    // purpose.
    EXPECT_EQ(refusal([&] { auth_->resetPassword(token, "neues-passwort", "a"); }),
              "Dieser Link ist ungültig. Bitte fordere einen neuen an.");
}

TEST_P(AuthServiceTest, LimitsRequestsPerAddress) {
    // Thirty different accounts, so only the limit of the shared address can be reached.
    // `steadyNow_` stands still, so no attempt is forgotten meanwhile.
    for (int i = 0; i < 30; ++i)
        refusal([&] { auth_->login("x" + std::to_string(i) + "@example.org", "falsch", "10.1.1.1"); });
    EXPECT_EQ(refusal([&] { auth_->login("y@example.org", "falsch", "10.1.1.1"); }),
              "Zu viele Versuche. Bitte warte eine Minute und versuche es dann erneut.");
    // Another address gets the ordinary answer for a wrong password, so its attempts are counted
    // apart.
    EXPECT_EQ(refusal([&] { auth_->login("y@example.org", "falsch", "10.1.1.2"); }),
              "E-Mail oder Passwort ist falsch.");
}

TEST_P(AuthServiceTest, StrangersFailuresNeverLockTheOwnerOut) {
    auth_->registerUser("Anna", "anna@example.org", "richtig-geheim", "a");
    // Twelve addresses fail once each, so the failures add up on the account while each address
    // has only one.
    for (int i = 0; i < 12; ++i)
        refusal([&] { auth_->login("anna@example.org", "falsch", "10.0.0." + std::to_string(i % 12)); });
    for (int i = 0; i < 12; ++i) refusal([&] { auth_->forgotPassword("anna@example.org", "10.0.0.1"); });
    // Some of the requests above may have been refused, so the test compares with the count
    // reached and not with a fixed number.
    std::size_t mailsBefore = mail_.sent.size();

    // Even the right password has to wait from an address that has failed before. The wait is
    // exact because `steadyNow_` does not move.
    EXPECT_EQ(refusal([&] { auth_->login("anna@example.org", "richtig-geheim", "10.0.0.3"); }),
              "Zu viele fehlgeschlagene Anmeldungen bei diesem Konto. Bitte warte 4 Sekunden.");
    // This address has no failures of its own, so the account's failures do not hold it up.
    EXPECT_EQ(refusal([&] { auth_->login("anna@example.org", "richtig-geheim", "192.0.2.7"); }), "");
    EXPECT_EQ(refusal([&] { auth_->forgotPassword("anna@example.org", "192.0.2.7"); }), "");
    ASSERT_EQ(mail_.sent.size(), mailsBefore + 1);
    EXPECT_EQ(mail_.sent.back().to, "anna@example.org");
}

TEST_P(AuthServiceTest, TakesZeroForNoLimit) {
    domain::AuthSettings unlimited;
    unlimited.auth_rate_per_address = 0;
    unlimited.auth_rate_per_account = 0;
    unlimited.sign_in.failures_per_account = 0;
    unlimited.sign_in.failures_per_address = 0;
    unlimited.sign_in.reset_mails_per_account = 0;
    unlimited.sign_in.reset_requests_per_address = 0;
    // A second service on the same database, mail recorder and limits; only the settings differ
    // from the fixture's.
    domain::AuthService open(test_.database(), mail_, unlimited, limits_, [this] { return now_; });
    open.registerUser("Anna", "anna@example.org", "richtig-geheim", "10.9.9.9");
    // Account, address and time stay the same for all rounds, so any limit still in force would
    // show as a different text.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(refusal([&] { open.forgotPassword("anna@example.org", "10.9.9.9"); }), "");
        ASSERT_EQ(refusal([&] { open.login("anna@example.org", "falsch", "10.9.9.9"); }),
                  "E-Mail oder Passwort ist falsch.");
    }
    // One mail per round; registering sends none.
    EXPECT_EQ(mail_.sent.size(), 100u);
}

// Each engine name reaches the fixture through `GetParam` and picks the database under test.
INSTANTIATE_TEST_SUITE_P(Engines, AuthServiceTest, testing::ValuesIn(testEngines()));
