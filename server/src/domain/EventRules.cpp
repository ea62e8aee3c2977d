/*
 * Checks and normalises what a user enters for an event: name, description and times. Each
 * function returns the value to store or throws a Refusal with a German text to show.
 */
#include "domain/EventRules.hpp"

#include "domain/Clock.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

// The caller supplies the refusal text, so a bad start and a bad end get different messages.
std::chrono::system_clock::time_point timeOf(const std::string& text, const char* unreadable) {
    auto time = parseIsoTimestamp(trim(text));
    if (!time) throw Refusal(RefusalKind::BadRequest, unreadable);
    return *time;
}

}  // namespace

std::string eventName(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) throw Refusal(RefusalKind::BadRequest, "Gib dem Event einen Namen.");
    checkOneLine(trimmed);
    // Counts code points, not bytes, so 100 umlauts pass although they take 200 bytes in UTF-8.
    if (codePointCount(trimmed) > kMaxEventNameLength)
        throw Refusal(RefusalKind::BadRequest, "Der Name des Events ist zu lang (höchstens 100 Zeichen).");
    return trimmed;
}

std::optional<std::string> eventDescription(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    std::string trimmed = trim(*description);
    // A description of blanks only is treated as none.
    if (trimmed.empty()) return std::nullopt;
    if (codePointCount(trimmed) > kMaxEventDescriptionLength)
        throw Refusal(RefusalKind::BadRequest,
                      "Die Beschreibung des Events ist zu lang (höchstens 1000 Zeichen).");
    return trimmed;
}

EventTimes eventTimes(const std::string& start, const std::optional<std::string>& end,
                      std::chrono::system_clock::time_point now) {
    auto startTime = timeOf(start, "Gib einen gültigen Start an.");
    // Allows a minute for filling in and sending the form: at 12:00:30 a start of 12:00:00 passes,
    // while 11:59:00 is refused.
    if (startTime < now - std::chrono::minutes(1))
        throw Refusal(RefusalKind::BadRequest, "Der Start darf nicht in der Vergangenheit liegen.");
    // Written back from the parsed time, so "2026-12-15T04:20:00Z" is stored as
    // "2026-12-15T04:20:00.000Z".
    EventTimes times{isoTimestamp(startTime), std::nullopt};
    if (!end || trim(*end).empty()) return times;
    auto endTime = timeOf(*end, "Gib ein gültiges Ende an oder lass es leer.");
    // An end equal to the start is refused too.
    if (endTime <= startTime) throw Refusal(RefusalKind::BadRequest, "Das Ende muss nach dem Start liegen.");
    times.end = isoTimestamp(endTime);
    return times;
}

}  // namespace kestrun::domain
