/*
 * Checks how user-entered text is normalised or refused: e-mail addresses, user names, passwords,
 * free text and one-line names. Most tests walk a table or list of inputs and expect either an
 * exact result or a Refusal. The password and text tests also pin the refusal's kind and wording,
 * so changing a message breaks them. Lengths are probed on both sides of a limit, with non-ASCII
 * input showing that characters count rather than bytes.
 */
#include <gtest/gtest.h>

#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

using namespace kestrun::domain;

TEST(Validation, EmailAddresses) {
    struct Case {
        std::string input;
        std::string normalized;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"anna@example.org", "anna@example.org"},
        {"  Anna.Berg+chat@Mail.Example.ORG ", "anna.berg+chat@mail.example.org"},
        {"a@b.de", "a@b.de"},
        {"jörg@bücher.example", "jörg@bücher.example"},
        {"", ""},
        {"anna", ""},
        {"@example.org", ""},
        {"anna@", ""},
        {"anna@localhost", ""},
        {"an na@example.org", ""},
        {"anna@@example.org", ""},
        {"anna@exa mple.org", ""},
        {"anna@example..org", ""},
        {".anna@example.org", ""},
        {"an..na@example.org", ""},
        {"anna@-example.org", ""},
        {"anna\r\nBcc: x@example.org@example.org", ""},
        {"<anna@example.org>", ""},
        {std::string(65, 'a') + "@example.org", ""},
    };
    for (const auto& c : cases) {
        // Names the input in a failure message, since the rows share the same two expectations.
        SCOPED_TRACE(c.input);
        if (c.normalized.empty()) {
            EXPECT_THROW(normalizeEmail(c.input), Refusal);
        } else {
            EXPECT_EQ(normalizeEmail(c.input), c.normalized);
        }
    }
}

TEST(Validation, UserNames) {
    EXPECT_EQ(normalizeUsername("  Anna "), "Anna");
    // Case and ß survive normalisation, unlike in an e-mail address, which comes back in lower
    // case.
    EXPECT_EQ(normalizeUsername("Jörg_ß"), "Jörg_ß");
    EXPECT_EQ(normalizeUsername(std::string(32, 'n')), std::string(32, 'n'));
    EXPECT_EQ(normalizeUsername("ÄÖ"), "ÄÖ");  // two characters, four bytes
    // Surrounding spaces don't count: " a " trims to one character and is refused, while the two
    // of "ÄÖ" pass. 33 is one above the longest name accepted.
    for (const std::string& bad : std::vector<std::string>{"", "a", " a ", std::string(33, 'n'), "zwei worte",
                                                           "tab\tname", "nl\nname"}) {
        EXPECT_THROW(normalizeUsername(bad), Refusal) << bad;
    }
    // Because normalizeUsername keeps the case, only the key makes two spellings of a name equal.
    EXPECT_EQ(usernameKey("AnNa"), usernameKey("anna"));
}

TEST(Validation, PasswordsCountCharactersNotBytes) {
    EXPECT_NO_THROW(checkPassword("12345678"));
    EXPECT_NO_THROW(checkPassword("ääääääää"));
    // A byte count would see 14, find at least 8 and wrongly accept this.
    EXPECT_THROW(checkPassword("äääääää"), Refusal);  // 7 characters in 14 bytes
    EXPECT_NO_THROW(checkPassword(std::string(128, 'x')));
    EXPECT_THROW(checkPassword(std::string(129, 'x')), Refusal);
    try {
        checkPassword("kurz");
        // Reached only if nothing was thrown; without it a missing refusal would pass unnoticed.
        FAIL();
    } catch (const Refusal& error) {
        EXPECT_EQ(error.kind(), RefusalKind::BadRequest);
        EXPECT_STREQ(error.what(), "Das Passwort muss mindestens 8 Zeichen lang sein.");
    }
}

TEST(Validation, ControlCharactersAndInvalidUtf8AreRefusedInEveryText) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* refusal;  // nullptr: accepted
        const char* oneLine;  // what checkOneLine says; nullptr: accepted
    };
    // Rows containing \0 need the s suffix, because a plain literal would end at the first zero
    // byte and "hello\0world" would be tested as "hello".
    const std::vector<Case> cases = {
        {"Hallo Welt", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"Grüße 👋 ünd €", nullptr, nullptr},
        {"a\tb", nullptr, nullptr},
        {"Zeile 1\nZeile 2", nullptr, kLineBreakText},
        {"Zeile 1\r\nZeile 2", nullptr, kLineBreakText},
        {"hello\0world"s, kControlCharactersText, kControlCharactersText},
        {"\0"s, kControlCharactersText, kControlCharactersText},
        {"ding\x07", kControlCharactersText, kControlCharactersText},
        {"\x1b[31mrot", kControlCharactersText, kControlCharactersText},
        {"\x01", kControlCharactersText, kControlCharactersText},
        {"\x1f", kControlCharactersText, kControlCharactersText},
        {"\x0b", kControlCharactersText, kControlCharactersText},
        {"\x0c", kControlCharactersText, kControlCharactersText},
        {"weg\x7f", kControlCharactersText, kControlCharactersText},
        {"\x7e", nullptr, nullptr},
        {"\xc2\x80", nullptr, nullptr},  // U+0080 is no C0 character
        {"\xff", kInvalidUtf8Text, kInvalidUtf8Text},
        {"ab\xc3", kInvalidUtf8Text, kInvalidUtf8Text},            // cut off in the middle of "ä"
        {"\xc0\xaf", kInvalidUtf8Text, kInvalidUtf8Text},          // overlong "/"
        {"\xed\xa0\x80", kInvalidUtf8Text, kInvalidUtf8Text},      // a surrogate
        {"\xf4\x90\x80\x80", kInvalidUtf8Text, kInvalidUtf8Text},  // beyond U+10FFFF
    };
    // Returns a std::string because the text behind what() may die with the exception. An empty
    // result means that the check accepted the text.
    auto refusalOf = [](auto check) -> std::string {
        try {
            check();
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), RefusalKind::BadRequest);
            return refusal.what();
        }
        return "";
    };
    for (const auto& c : cases) {
        // PrintToString escapes control characters and invalid bytes, keeping the trace readable.
        SCOPED_TRACE(testing::PrintToString(c.text));
        // nullptr becomes "" to match what refusalOf returns on acceptance; comparing a
        // std::string with a null pointer would be undefined.
        EXPECT_EQ(refusalOf([&] { checkText(c.text); }), c.refusal ? c.refusal : "");
        EXPECT_EQ(refusalOf([&] { checkOneLine(c.text); }), c.oneLine ? c.oneLine : "");
    }
}

TEST(Validation, NamesAreOneLine) {
    using namespace std::string_literals;
    EXPECT_EQ(requireName("  Spielecke ", "fehlt", "zu lang"), "Spielecke");
    EXPECT_EQ(requireName("Spiele\tecke", "fehlt", "zu lang"), "Spiele\tecke");
    // A tab inside a name is kept, but a lone \r is refused just like \n.
    for (const std::string& name : {"Spiele\necke"s, "Spiele\recke"s, "Spiele\0ecke"s}) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_THROW(requireName(name, "fehlt", "zu lang"), Refusal);
    }
}
