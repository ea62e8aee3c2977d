/*
 * Pins down which email addresses, user names and passwords are accepted, and in which form the
 * first two come back. Normalizing trims the outer spaces and returns the cleaned text, or throws
 * a Refusal. Lengths of names and passwords are checked with umlauts, which take two bytes in
 * UTF-8, to show that characters are counted.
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
    // Upper case is folded in the whole address, not just the domain. The line break case matters
    // because a break inside an address could start a new mail header, and the 65 letters before
    // the @ are one more than the mail standard allows.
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
        SCOPED_TRACE(c.input);
        if (c.normalized.empty()) {
            EXPECT_THROW(normalizeEmail(c.input), Refusal);
        } else {
            EXPECT_EQ(normalizeEmail(c.input), c.normalized);
        }
    }
}

TEST(Validation, UserNames) {
    // The spelling keeps its capitals here; only usernameKey below ignores case, so that AnNa and
    // anna count as the same name.
    EXPECT_EQ(normalizeUsername("  Anna "), "Anna");
    EXPECT_EQ(normalizeUsername("Jörg_ß"), "Jörg_ß");
    EXPECT_EQ(normalizeUsername(std::string(32, 'n')), std::string(32, 'n'));
    EXPECT_EQ(normalizeUsername("ÄÖ"), "ÄÖ");  // two characters, four bytes
    // " a " has three characters but only one after trimming, which is below the minimum of two.
    for (const std::string& bad : std::vector<std::string>{"", "a", " a ", std::string(33, 'n'), "zwei worte",
                                                           "tab\tname", "nl\nname"}) {
        EXPECT_THROW(normalizeUsername(bad), Refusal) << bad;
    }
    EXPECT_EQ(usernameKey("AnNa"), usernameKey("anna"));
}

TEST(Validation, PasswordsCountCharactersNotBytes) {
    EXPECT_NO_THROW(checkPassword("12345678"));
    // Eight umlauts are 16 bytes and pass. The seven in the next check would pass as well if bytes
    // were counted.
    EXPECT_NO_THROW(checkPassword("ääääääää"));
    EXPECT_THROW(checkPassword("äääääää"), Refusal);  // 7 characters in 14 bytes
    EXPECT_NO_THROW(checkPassword(std::string(128, 'x')));
    EXPECT_THROW(checkPassword(std::string(129, 'x')), Refusal);
    try {
        checkPassword("kurz");
        // Reached only when nothing was thrown; without it the checks in the handler would be
        // skipped silently.
        FAIL();
    } catch (const Refusal& error) {
        EXPECT_EQ(error.kind(), RefusalKind::BadRequest);
        EXPECT_STREQ(error.what(), "Das Passwort muss mindestens 8 Zeichen lang sein.");
    }
}
