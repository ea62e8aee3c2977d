/*
 * Drives domain::SignInLimits through scripted sign-ins and password resets and compares each
 * decision with a table. A case is a list of steps; run() plays them in order against one limiter
 * whose clock is a local variable, so waits of minutes or hours cost no real time. The steps of a
 * case build on each other, since counted failures and sent mails remain until their window has
 * passed, while every case starts with a new limiter. Two plain tests cover limits switched off by
 * zero and the growth of the delay.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "domain/LocalSharedLimit.hpp"
#include "domain/Refusal.hpp"
#include "domain/SignInLimits.hpp"

using namespace kestrun;
using namespace std::chrono_literals;

namespace {

// Small enough for a few steps to reach every ceiling: the third failure on an account starts a
// delay of 1 s, the fourth makes it 2 s, and from the fifth on it stays at 4 s. The numbers in the
// table below follow from these settings, so changing one means working through the cases again.
domain::SignInLimitSettings smallLimits() {
    domain::SignInLimitSettings settings;
    settings.failures_per_account = 3;
    settings.failures_per_address = 5;
    settings.failure_window = 10min;
    settings.first_delay = 1s;
    settings.longest_delay = 4s;
    settings.reset_mails_per_account = 2;
    settings.reset_requests_per_address = 4;
    return settings;
}

enum class Op {
    Attempt,  // admitted or refused, nothing else
    Fail,     // a wrong password: counted as a failure when admitted
    Reset,    // a reset request: refused, or admitted with or without a mail
};

// Filled by position, so a row that sets a late field must spell out those before it; a row with a
// text also gives mail and after. The times add up: after is counted from the previous step, not
// from the start of the case.
struct Step {
    Op op;
    const char* account;
    const char* address;
    int refusedFor = 0;                  // Retry-After of the refusal; 0: admitted
    bool mail = true;                    // for an admitted reset request: whether its mail goes out
    std::chrono::milliseconds after{0};  // passes before the step
    const char* text = nullptr;          // the refusal's text, where the case shows it
};

// The name appears in failure output and, stripped of everything but letters and digits, becomes
// the test's name.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The waits in these texts match the refusedFor of the steps that use them: 1, 600 and 3600
// seconds, the longer two written in minutes.
const char* const kAccountWaits =
    "Zu viele fehlgeschlagene Anmeldungen bei diesem Konto. Bitte warte 1 Sekunde.";
const char* const kAddressWaits =
    "Zu viele fehlgeschlagene Anmeldungen von deinem Netzwerk aus. Bitte warte 10 Minuten.";
const char* const kResetsWait =
    "Zu viele Anfragen zum Zurücksetzen des Passworts von deinem Netzwerk aus. Bitte warte 60 Minuten.";

const std::vector<Case> kCases = {
    {"strangers' failures hold their own addresses, never the owner's fresh one",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.2"},
      {Op::Fail, "anna", "10.0.0.3"},
      {Op::Attempt, "anna", "10.0.0.1", 1, true, 0ms, kAccountWaits},
      {Op::Attempt, "anna", "10.0.0.3", 1},
      {Op::Attempt, "anna", "192.0.2.7"},
      {Op::Attempt, "anna", "192.0.2.7"},
      {Op::Attempt, "berta", "10.0.0.1"}}},
    {"below the ceiling nobody waits",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.1"},
      {Op::Attempt, "anna", "10.0.0.1"},
      {Op::Attempt, "anna", "10.0.0.1"}}},
    {"the delay doubles with every further failure up to the longest",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.2"},
      {Op::Fail, "anna", "10.0.0.1"},
      {Op::Attempt, "anna", "10.0.0.1", 1},
      {Op::Fail, "anna", "10.0.0.2", 0, true, 1s},
      {Op::Attempt, "anna", "10.0.0.1", 2},
      {Op::Attempt, "anna", "10.0.0.1", 1, true, 1s},
      {Op::Fail, "anna", "10.0.0.1", 0, true, 1s},
      {Op::Attempt, "anna", "10.0.0.2", 4},
      {Op::Fail, "anna", "10.0.0.2", 0, true, 4s},
      {Op::Attempt, "anna", "10.0.0.1", 4},
      {Op::Attempt, "anna", "10.0.0.1", 0, true, 4s}}},
    {"attempts at the same moment from many addresses share one turn",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.2"},
      {Op::Fail, "anna", "10.0.0.3"},
      {Op::Attempt, "anna", "10.0.0.1", 0, true, 1s},
      {Op::Attempt, "anna", "10.0.0.2", 1},
      {Op::Attempt, "anna", "10.0.0.3", 1}}},
    {"a fresh address that fails is held from then on",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.2"},
      {Op::Fail, "anna", "10.0.0.3"},
      {Op::Fail, "anna", "192.0.2.7"},
      {Op::Attempt, "anna", "192.0.2.7", 2},
      {Op::Attempt, "anna", "192.0.2.8"}}},
    {"failures that left the window no longer count",
     {{Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.1"},
      {Op::Fail, "anna", "10.0.0.1"},
      {Op::Attempt, "anna", "10.0.0.1", 0, true, 10min},
      {Op::Attempt, "anna", "10.0.0.1"}}},
    {"one address guessing on many accounts is refused, on any account",
     {{Op::Fail, "u1", "10.9.9.9"},
      {Op::Fail, "u2", "10.9.9.9"},
      {Op::Fail, "u3", "10.9.9.9"},
      {Op::Fail, "u4", "10.9.9.9"},
      {Op::Fail, "u5", "10.9.9.9"},
      {Op::Attempt, "u6", "10.9.9.9", 600, true, 0ms, kAddressWaits},
      {Op::Attempt, "u6", "10.0.0.1"},
      {Op::Attempt, "u6", "10.9.9.9", 0, true, 10min}}},
    {"reset mails: repeats from one address stop, the owner's fresh address still gets one",
     {{Op::Reset, "anna", "10.0.0.1"},
      {Op::Reset, "anna", "10.0.0.1"},
      {Op::Reset, "anna", "10.0.0.1", 0, false},
      {Op::Reset, "anna", "10.0.0.2"},
      {Op::Reset, "anna", "10.0.0.2", 0, false},
      {Op::Reset, "anna", "192.0.2.7"},
      {Op::Reset, "berta", "10.0.0.1"},
      {Op::Reset, "anna", "10.0.0.1", 0, true, 1h}}},
    {"reset requests from one address on many accounts are refused",
     {{Op::Reset, "u1", "10.9.9.9"},
      {Op::Reset, "u2", "10.9.9.9"},
      {Op::Reset, "u3", "10.9.9.9"},
      {Op::Reset, "u4", "10.9.9.9"},
      {Op::Reset, "u5", "10.9.9.9", 3600, true, 0ms, kResetsWait},
      {Op::Reset, "u5", "10.0.0.1"},
      {Op::Reset, "u5", "10.9.9.9", 0, true, 1h}}},
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Runs the steps as the auth service does: a refused sign-in checks no password and counts nothing.
void run(const Case& c, const domain::SignInLimitSettings& settings) {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The lambda reads now by reference, so raising now moves the limiter's time. That is why now
    // is declared first and outlives the limit.
    domain::LocalSharedLimit shared([&now] { return now; });
    domain::SignInLimits limits(shared, settings);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // Time passes before the step acts, so a step with after = 1s meets a delay of 1 s that
        // has just run out.
        now += step.after;
        int refusedFor = 0;
        std::string text;
        bool mail = false;
        try {
            if (step.op == Op::Reset) {
                mail = limits.admitResetMail(step.account, step.address);
            } else {
                limits.admitSignIn(step.account, step.address);
                // admitSignIn() refuses by throwing, which skips this line; a refused Fail step
                // therefore leaves the count as it was.
                if (step.op == Op::Fail) limits.countFailure(step.account, step.address);
            }
        } catch (const domain::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), domain::RefusalKind::TooManyRequests);
            refusedFor = refusal.retryAfterSeconds();
            text = refusal.what();
        }
        // Zero stands for admission, so this one line catches a missing refusal, an unexpected one
        // and a wrong wait.
        EXPECT_EQ(refusedFor, step.refusedFor);
        if (step.text) {
            EXPECT_EQ(text, step.text);
        }
        // After a refusal mail is still false while step.mail defaults to true, so the two are
        // compared for admitted requests alone.
        if (step.op == Op::Reset && refusedFor == 0) {
            EXPECT_EQ(mail, step.mail);
        }
    }
}

}  // namespace

class SignInLimitsCases : public testing::TestWithParam<Case> {};

TEST_P(SignInLimitsCases, DecidesAsTheCaseSays) { run(GetParam(), smallLimits()); }

INSTANTIATE_TEST_SUITE_P(Table, SignInLimitsCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts no spaces or punctuation in these names and
                             // requires them to be unique, so two cases must differ within the
                             // first 60 letters and digits. The cast is needed because isalnum()
                             // is undefined for negative char values.
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name.substr(0, 60);
                         });

TEST(SignInLimits, ZeroLiftsEachLimit) {
    domain::SignInLimitSettings open = smallLimits();
    open.failures_per_account = 0;
    open.failures_per_address = 0;
    open.reset_mails_per_account = 0;
    open.reset_requests_per_address = 0;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    domain::LocalSharedLimit shared([&now] { return now; });
    domain::SignInLimits limits(shared, open);
    // The clock stands still, so no admission can be explained by failures leaving the window. A
    // hundred rounds go far past the ceilings of smallLimits(), which are 5 at most.
    for (int i = 0; i < 100; ++i) {
        ASSERT_NO_THROW(limits.admitSignIn("anna", "10.0.0.1"));
        limits.countFailure("anna", "10.0.0.1");
        ASSERT_TRUE(limits.admitResetMail("anna", "10.0.0.1"));
    }
}

TEST(SignInLimits, TheDelayStartsAtTheFirstAndStopsAtTheLongest) {
    domain::LocalSharedLimit shared;
    domain::SignInLimits limits(shared, smallLimits());
    // The argument is the number of failures, and counting starts at the ceiling of 3: 1 s, then 2
    // s, then 4 s, where longest_delay takes over.
    EXPECT_EQ(limits.delayAfter(3), 1s);
    EXPECT_EQ(limits.delayAfter(4), 2s);
    EXPECT_EQ(limits.delayAfter(5), 4s);
    EXPECT_EQ(limits.delayAfter(6), 4s);
    // Doubling 997 times would overflow any duration, so the cap has to apply before the value
    // grows that far.
    EXPECT_EQ(limits.delayAfter(1000), 4s);
}
