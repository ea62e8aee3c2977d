/*
 * Checks the fields of a profile change and brings them into the form to be stored, throwing a
 * refusal at the first one that does not fit. Small helpers test length, line breaks and
 * blankness, and checkedProfilePatch applies them field by field to its own copy of the patch.
 * Fields that were not sent stay unset. The code reads and writes no stored data, so the result
 * depends on the patch alone.
 */
#include "domain/ProfileRules.hpp"

#include <algorithm>
#include <cctype>

#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

const std::vector<std::string> kStatuses = {"online", "idle", "dnd", "offline"};
const std::vector<std::string> kActivityTypes = {"playing", "watching", "listening", "streaming"};

bool oneOf(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string limited(const std::string& text, std::size_t limit, const char* tooLong) {
    // The limit counts code points, not bytes: 190 times "ä" takes 380 bytes in UTF-8 and still
    // fits a limit of 190.
    if (codePointCount(text) > limit) throw Refusal(RefusalKind::BadRequest, tooLong);
    return text;
}

// Status lines, activities and pronouns are shown in one line beside the name.
std::string oneLine(const std::string& text) {
    checkOneLine(text, "Dieses Feld darf keine Zeilenumbrüche enthalten.");
    return text;
}

// A text that may be cleared: blank counts as cleared.
std::optional<std::string> clearable(const std::optional<std::string>& text, std::size_t limit,
                                     const char* tooLong) {
    // Trimming comes before the length check, so surrounding blanks do not use up the limit.
    if (!text || trim(*text).empty()) return std::nullopt;
    return oneLine(limited(trim(*text), limit, tooLong));
}

}  // namespace

std::optional<std::chrono::seconds> statusLineDuration(const std::string& choice) {
    using std::chrono::hours;
    using std::chrono::minutes;
    if (choice == "30m") return minutes(30);
    if (choice == "1h") return hours(1);
    if (choice == "4h") return hours(4);
    if (choice == "24h") return hours(24);
    return std::nullopt;
}

bool isColour(const std::string& text) {
    // The size is tested first, so `text[0]` exists. "#12aBcF" passes, while the short form "#fff"
    // fails with its four characters. The lambda takes `unsigned char` because std::isxdigit is
    // undefined for negative values.
    return text.size() == 7 && text[0] == '#' &&
           std::all_of(text.begin() + 1, text.end(), [](unsigned char ch) { return std::isxdigit(ch); });
}

model::ProfilePatch checkedProfilePatch(model::ProfilePatch patch) {
    if (patch.username) patch.username = normalizeUsername(*patch.username);
    if (patch.status && !oneOf(kStatuses, *patch.status))
        throw Refusal(RefusalKind::BadRequest,
                      "Unbekannter Status: erlaubt sind online, idle, dnd und offline.");
    // Unlike the other texts, the bio is neither trimmed nor held to one line.
    if (patch.bio)
        patch.bio = limited(*patch.bio, kMaxBioLength, "„Über mich“ darf höchstens 190 Zeichen lang sein.");
    if (patch.pronouns)
        patch.pronouns = oneLine(limited(trim(*patch.pronouns), kMaxPronounsLength,
                                         "Pronomen dürfen höchstens 30 Zeichen lang sein."));
    if (patch.accent_color && *patch.accent_color && !isColour(**patch.accent_color))
        throw Refusal(RefusalKind::BadRequest, "Die Profilfarbe muss die Form #rrggbb haben.");
    // Two optionals are nested here: the outer one says whether the field was sent, the inner one
    // holds the text or null. A sent "  " yields an empty inner value inside a set outer one,
    // which means "clear it" and not "leave it alone".
    if (patch.custom_status)
        patch.custom_status = clearable(*patch.custom_status, kMaxStatusLineLength,
                                        "Der Status darf höchstens 128 Zeichen lang sein.");
    if (patch.custom_status_emoji)
        patch.custom_status_emoji =
            clearable(*patch.custom_status_emoji, kMaxStatusEmojiLength, "Das Status-Emoji ist zu lang.");
    // Null passes and means no end. ProfileService::update dereferences the duration without a
    // further test and relies on this refusal of unknown choices.
    if (patch.custom_status_expires_in && *patch.custom_status_expires_in &&
        !statusLineDuration(**patch.custom_status_expires_in))
        throw Refusal(RefusalKind::BadRequest,
                      "Unbekannte Dauer für den Status: erlaubt sind 30m, 1h, 4h, 24h oder null.");
    if (patch.activity)
        patch.activity = clearable(*patch.activity, kMaxActivityLength,
                                   "Die Aktivität darf höchstens 128 Zeichen lang sein.");
    if (patch.activity_type && *patch.activity_type && !oneOf(kActivityTypes, **patch.activity_type))
        throw Refusal(RefusalKind::BadRequest,
                      "Unbekannte Aktivität: erlaubt sind playing, watching, listening und streaming.");
    return patch;
}

}  // namespace kestrun::domain
