/*
 * Builds the refusals that carry more than a kind and a text: each starts from the public
 * constructor, then fills in the private reason, waiting time or timeout end and returns the
 * result by value. Reason and waiting time are independent: slowMode sets both, while tooMany and
 * unavailable leave the reason Plain.
 */
#include "domain/Refusal.hpp"

namespace kestrun::domain {

Refusal Refusal::slowMode(int retryAfterSeconds) {
    Refusal refusal(RefusalKind::TooManyRequests, "Slow Mode: bitte warte, bevor du erneut schreibst.");
    refusal.reason_ = Reason::SlowMode;
    refusal.retryAfterSeconds_ = retryAfterSeconds;
    return refusal;
}

Refusal Refusal::timedOut(std::string until, const std::string& endText) {
    Refusal refusal(RefusalKind::Forbidden,
                    "Du bist bis " + endText +
                        " stummgeschaltet (Timeout). Danach kannst du wieder schreiben, "
                        "reagieren und Sprachkanälen beitreten.");
    refusal.reason_ = Reason::TimedOut;
    // Keeps the end in its stored form; the readable `endText` lives on only inside the message.
    refusal.timedOutUntil_ = std::move(until);
    return refusal;
}

Refusal Refusal::autoModBlocked(const std::string& germanText) {
    Refusal refusal(RefusalKind::Forbidden, germanText);
    refusal.reason_ = Reason::AutoMod;
    return refusal;
}

Refusal Refusal::tooMany(const std::string& germanText, int retryAfterSeconds) {
    Refusal refusal(RefusalKind::TooManyRequests, germanText);
    refusal.retryAfterSeconds_ = retryAfterSeconds;
    return refusal;
}

Refusal Refusal::unavailable(int retryAfterSeconds) {
    Refusal refusal(RefusalKind::Unavailable, refusal_text::kBrieflyUnavailable);
    refusal.retryAfterSeconds_ = retryAfterSeconds;
    return refusal;
}

}  // namespace kestrun::domain
