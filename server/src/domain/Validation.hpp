#pragma once

#include <string>
#include <string_view>

namespace kestrun::domain {

// Each check throws a Refusal with a German text when the value is not acceptable.

inline constexpr const char* kControlCharactersText = "Der Text enthält unzulässige Steuerzeichen.";
inline constexpr const char* kInvalidUtf8Text = "Der Text enthält ungültige Zeichen (kein gültiges UTF-8).";
inline constexpr const char* kLineBreakText = "Der Name darf keine Zeilenumbrüche enthalten.";

// Every text a user sends: valid UTF-8 without control characters (U+0000 to U+001F and U+007F) other than
// tab, line feed and carriage return. PostgreSQL cannot store U+0000 at all, and the other control
// characters only ever serve to hide or garble what others read.
void checkText(std::string_view text);

// A text of one line, such as a name or a title: no line feed or carriage return either.
void checkOneLine(std::string_view text, const char* refusal = kLineBreakText);

// The text without surrounding white space.
std::string trim(const std::string& text);

// Trims surrounding white space and lower-cases the address; refuses anything that is not a plain address.
std::string normalizeEmail(const std::string& email);

// Trims surrounding white space; 2 to 32 characters, none of them white space or control characters.
std::string normalizeUsername(const std::string& username);

// The form in which user names must be unique: "Anna" and "anna" are the same name.
std::string usernameKey(const std::string& normalizedUsername);

// 8 to 128 characters.
void checkPassword(const std::string& password);

// A display name (of a server, channel or category): trimmed, not blank, at most 100 characters.
std::string requireName(const std::string& text, const char* missing, const char* tooLong);

// Number of Unicode code points in UTF-8 text; invalid UTF-8 counts each stray byte.
std::size_t codePointCount(const std::string& text);

}  // namespace kestrun::domain
