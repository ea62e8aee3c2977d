#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace kestrun::domain {

// Why a request cannot be served, independent of any protocol: the api maps it to a status, the gateway to
// a frame.
enum class RefusalKind {
    BadRequest,
    Unauthorized,
    Forbidden,
    NotFound,
    Conflict,
    TooManyRequests,
    TooLarge,  // a body or file above its size limit
    BadGateway,
    Unavailable,
};

// A refusal the user can act on. Its text is German and shown as it is. Most refusals carry only their
// text; a few name a reason a client reacts to on its own (waiting out slow mode, a timeout).
class Refusal : public std::runtime_error {
  public:
    enum class Reason { Plain, SlowMode, TimedOut, AutoMod };

    Refusal(RefusalKind kind, const std::string& germanText) : std::runtime_error(germanText), kind_(kind) {}

    static Refusal slowMode(int retryAfterSeconds);
    // `until` is the stored end, `endText` the same as members read it.
    static Refusal timedOut(std::string until, const std::string& endText);
    // A message the server's automatic moderation blocks; `germanText` tells the sender why.
    static Refusal autoModBlocked(const std::string& germanText);
    // Too many requests of one kind: the client may try again after the given seconds.
    static Refusal tooMany(const std::string& germanText, int retryAfterSeconds);
    // The database is away for a moment: the client may try again after the given seconds.
    static Refusal unavailable(int retryAfterSeconds);

    RefusalKind kind() const { return kind_; }
    Reason reason() const { return reason_; }
    int retryAfterSeconds() const { return retryAfterSeconds_; }
    const std::optional<std::string>& timedOutUntil() const { return timedOutUntil_; }

  private:
    RefusalKind kind_;
    Reason reason_ = Reason::Plain;
    int retryAfterSeconds_ = 0;
    std::optional<std::string> timedOutUntil_;
};

// The texts that more than one rule refuses with.
namespace refusal_text {
inline constexpr const char* kServerNotFound = "Server nicht gefunden.";
inline constexpr const char* kChannelNotFound = "Kanal nicht gefunden.";
inline constexpr const char* kMessageNotFound = "Nachricht nicht gefunden.";
inline constexpr const char* kMemberNotFound = "Mitglied nicht gefunden.";
inline constexpr const char* kUserNotFound = "Benutzer nicht gefunden.";
inline constexpr const char* kNoRight = "Dafür fehlt dir die Berechtigung.";
inline constexpr const char* kEmptyMessage = "Die Nachricht ist leer.";
inline constexpr const char* kMessageTooLong = "Die Nachricht ist zu lang (höchstens 4000 Zeichen).";
inline constexpr const char* kOnlyOwnEdits = "Nur eigene Nachrichten lassen sich bearbeiten.";
inline constexpr const char* kUnusableAttachment = "Dieser Anhang kann nicht gesendet werden.";
inline constexpr const char* kMayNotDelete = "Du darfst diese Nachricht nicht löschen.";
inline constexpr const char* kVoiceChannelFull = "Voice-Channel ist voll";
inline constexpr const char* kSignedOut = "Nicht angemeldet. Bitte melde dich erneut an.";
inline constexpr const char* kBrieflyUnavailable =
    "Der Dienst ist gerade kurz nicht erreichbar. Bitte versuche es gleich noch einmal.";
inline constexpr const char* kInternal = "Interner Serverfehler. Bitte versuche es später noch einmal.";
}  // namespace refusal_text

}  // namespace kestrun::domain
