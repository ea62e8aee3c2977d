/*
 * Checks and normalises what users type, throwing a BadRequest refusal with a German text at the
 * first rule broken. Names and addresses are trimmed first, so the later checks and the returned
 * value concern the trimmed text. Lengths shown to users are counted in code points, while the
 * limits on e-mail addresses and domains are in bytes. The functions keep no state.
 */
#include "domain/Validation.hpp"

#include <algorithm>

#include "domain/Refusal.hpp"
#include "domain/Utf8.hpp"

namespace kestrun::domain {
namespace {

// Bytes from 0x80 up pass, so the parts of a multi-byte UTF-8 character are not taken for control
// characters.
bool isAsciiSpaceOrControl(unsigned char ch) { return ch <= 0x20 || ch == 0x7F; }

bool validDomain(const std::string& domain) {
    if (domain.size() < 3 || domain.size() > 253 || domain.find('.') == std::string::npos) return false;
    std::size_t start = 0;
    // The "<=" gives a trailing dot one more round: after "example." start equals the size, the
    // label is empty and the domain is refused.
    while (start <= domain.size()) {
        std::size_t end = domain.find('.', start);
        if (end == std::string::npos) end = domain.size();
        std::string label = domain.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (unsigned char ch : label) {
            // Bytes from 0x80 up are let through, so domains written with non-ASCII letters are
            // accepted.
            if (!(std::isalnum(ch) || ch == '-' || ch >= 0x80)) return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

void checkText(std::string_view text) {
    bool control = std::any_of(text.begin(), text.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without this cast.
        auto byte = static_cast<unsigned char>(ch);
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
    });
    if (control) throw Refusal(RefusalKind::BadRequest, kControlCharactersText);
    if (!codePointsOf(std::string(text))) throw Refusal(RefusalKind::BadRequest, kInvalidUtf8Text);
}

void checkOneLine(std::string_view text, const char* refusal) {
    checkText(text);
    if (text.find_first_of("\r\n") != std::string_view::npos) throw Refusal(RefusalKind::BadRequest, refusal);
}

std::string trim(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    // A character other than white space exists here, so the second search finds one too: "  ab "
    // has first 2 and last 3, giving length 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string requireName(const std::string& text, const char* missing, const char* tooLong) {
    std::string name = trim(text);
    if (name.empty()) throw Refusal(RefusalKind::BadRequest, missing);
    // Runs after the trim, so a line break at the end is dropped while one inside the name is
    // refused.
    checkOneLine(name);
    if (codePointCount(name) > 100) throw Refusal(RefusalKind::BadRequest, tooLong);
    return name;
}

std::size_t codePointCount(const std::string& text) {
    // Counts the bytes that are not continuation bytes (10xxxxxx): "ä" is C3 A4, and only C3
    // counts.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string normalizeEmail(const std::string& email) {
    std::string address = trim(email);
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    auto at = address.find('@');
    // Requires exactly one "@" with 1 to 64 bytes before it; front() and back() below rely on that
    // part not being empty.
    bool valid = address.size() <= 254 && at != std::string::npos && at > 0 && at <= 64 &&
                 address.find('@', at + 1) == std::string::npos &&
                 std::none_of(address.begin(), address.end(),
                              [](unsigned char ch) { return isAsciiSpaceOrControl(ch); });
    if (valid) {
        std::string local = address.substr(0, at);
        valid = local.front() != '.' && local.back() != '.' && local.find("..") == std::string::npos &&
                local.find_first_of("()<>,;:\\\"[]") == std::string::npos &&
                validDomain(address.substr(at + 1));
    }
    if (!valid) throw Refusal(RefusalKind::BadRequest, "Bitte gib eine gültige E-Mail-Adresse ein.");
    return address;
}

std::string normalizeUsername(const std::string& username) {
    std::string name = trim(username);
    std::size_t length = codePointCount(name);
    if (length < 2 || length > 32) {
        throw Refusal(RefusalKind::BadRequest, "Der Benutzername muss 2 bis 32 Zeichen lang sein.");
    }
    // The trim took only the outer white space, so this refuses a name such as "an na".
    if (std::any_of(name.begin(), name.end(), [](unsigned char ch) { return isAsciiSpaceOrControl(ch); })) {
        throw Refusal(RefusalKind::BadRequest,
                      "Der Benutzername darf keine Leerzeichen oder Steuerzeichen enthalten.");
    }
    return name;
}

std::string usernameKey(const std::string& normalizedUsername) {
    // Only letter case is folded here; trimming and checking must have happened before.
    std::string key = normalizedUsername;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return key;
}

void checkPassword(const std::string& password) {
    // The password is not trimmed, so spaces at either end count. Eight "ä" are 16 bytes but 8
    // characters, which is enough.
    std::size_t length = codePointCount(password);
    if (length < 8)
        throw Refusal(RefusalKind::BadRequest, "Das Passwort muss mindestens 8 Zeichen lang sein.");
    if (length > 128)
        throw Refusal(RefusalKind::BadRequest, "Das Passwort darf höchstens 128 Zeichen lang sein.");
}

}  // namespace kestrun::domain
