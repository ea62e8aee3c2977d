/*
 * Turns moderation settings into the form in which they are kept, and searches a text for banned
 * words. Both tasks rest on the same folding to small letters, one code point at a time: the
 * settings check uses it to drop words that differ only in letter case, the search applies it to
 * text and word alike. The results depend on the arguments alone; the one piece of shared state is
 * a character-class locale created on first use.
 */
#include "domain/AutoModRules.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "domain/Refusal.hpp"
#include "domain/Utf8.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

// The C.UTF-8 character classes, independent of the process's own locale.
locale_t utf8Classes() {
    // A function-local static is set up once even if several threads arrive together; it is kept
    // for the life of the process.
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

// Writes one code point as UTF-8, choosing one to four bytes by its size; each byte after the
// first carries six bits. U+00E4 takes the second branch: 0xE4 >> 6 is 3, giving 0xC3, and 0xE4 &
// 0x3F is 0x24, giving 0xA4.
void encode(char32_t point, std::string& out) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// Letters in their small form. Texts arrive as valid UTF-8 (the JSON reader refuses anything else); should
// one not be, each byte stands for itself, so a banned word around a stray byte is still found.
std::u32string folded(const std::string& text) {
    auto decoded = codePointsOf(text);
    std::u32string points;
    if (decoded) {
        points = std::move(*decoded);
    } else {
        // Read as unsigned char, a byte of 0x80 or more becomes 128 to 255; a signed one would
        // widen to a huge code point.
        for (unsigned char byte : text) points.push_back(byte);
    }
    locale_t classes = utf8Classes();
    for (char32_t& point : points)
        point = static_cast<char32_t>(towlower_l(static_cast<wint_t>(point), classes));
    return points;
}

// Letters and digits of any script count, an underscore does not, so "foo" is a whole word in
// "foo_bar".
bool isWordCharacter(char32_t point) { return iswalnum_l(static_cast<wint_t>(point), utf8Classes()) != 0; }

}  // namespace

std::string foldCase(const std::string& text) {
    std::string out;
    for (char32_t point : folded(text)) encode(point, out);
    return out;
}

model::AutoModSettings checkedAutoModSettings(model::AutoModSettings settings) {
    if (settings.spam_threshold < kMinSpamThreshold || settings.spam_threshold > kMaxSpamThreshold)
        throw Refusal(RefusalKind::BadRequest,
                      "Die Nachrichtenzahl des Spam-Schutzes muss zwischen 2 und 30 liegen.");
    if (settings.spam_window_seconds < kMinSpamWindowSeconds ||
        settings.spam_window_seconds > kMaxSpamWindowSeconds)
        throw Refusal(RefusalKind::BadRequest,
                      "Das Zeitfenster des Spam-Schutzes muss zwischen 1 und 60 Sekunden liegen.");
    // `words` keeps the spelling as given, `seen` holds the folded form used only for comparing.
    std::vector<std::string> words;
    std::vector<std::string> seen;
    for (const auto& given : settings.banned_words) {
        std::string word = trim(given);
        if (word.empty()) continue;
        if (codePointCount(word) > kMaxBannedWordLength)
            throw Refusal(RefusalKind::BadRequest,
                          "Ein gesperrtes Wort darf höchstens 100 Zeichen lang sein.");
        // The cast matters: as a signed char, a byte of a multi-byte letter would be negative and
        // pass for a control character.
        if (std::any_of(word.begin(), word.end(),
                        [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
            throw Refusal(RefusalKind::BadRequest, "Ein gesperrtes Wort darf keine Steuerzeichen enthalten.");
        std::string key = foldCase(word);
        // The first spelling wins: "Ass" followed by "ASS" keeps "Ass".
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        words.push_back(word);
    }
    // Counted after blank and repeated words are gone, so 510 entries with 20 repeats pass as 490.
    if (words.size() > kMaxBannedWords)
        throw Refusal(RefusalKind::BadRequest, "Der Wortfilter nimmt höchstens 500 Wörter.");
    settings.banned_words = std::move(words);
    return settings;
}

// The result points into `bannedWords`, so it is valid only while that list lives unchanged; null
// means nothing was found.
const std::string* bannedWordIn(const std::string& text, const std::vector<std::string>& bannedWords) {
    std::u32string haystack = folded(text);
    for (const auto& word : bannedWords) {
        std::u32string needle = folded(word);
        // front() and back() below need at least one character.
        if (needle.empty()) continue;
        // A hit inside a longer word does not end the search. For "Ass" in "Klasse, Ass" the hit
        // at 2 follows an "l" and fails, the one at 8 ends the text and counts.
        for (std::size_t at = haystack.find(needle); at != std::u32string::npos;
             at = haystack.find(needle, at + 1)) {
            std::size_t end = at + needle.size();
            // A border is needed only where the banned word itself begins or ends with a letter or
            // digit, so "$$" is found even in "a$$b".
            bool startsWord =
                at == 0 || !isWordCharacter(haystack[at - 1]) || !isWordCharacter(needle.front());
            bool endsWord =
                end == haystack.size() || !isWordCharacter(haystack[end]) || !isWordCharacter(needle.back());
            if (startsWord && endsWord) return &word;
        }
    }
    return nullptr;
}

}  // namespace kestrun::domain
