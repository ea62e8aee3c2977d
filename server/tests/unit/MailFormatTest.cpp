/*
 * Checks the text formatMail builds from a sender and a message of recipient, subject and body,
 * and how addressOf takes the bare address from a mailbox.
 */
#include <gtest/gtest.h>

#include "mail/MailFormat.hpp"

using namespace kestrun;

TEST(MailFormat, WritesHeadersBodyAndCrlf) {
    std::string text =
        mail::formatMail("Kestrun <no-reply@chat.example>",
                         {"anna@example.org", "Kestrun: Passwort zurücksetzen", "Zeile 1\nZeile 2\n"});
    EXPECT_NE(text.find("From: Kestrun <no-reply@chat.example>\r\n"), std::string::npos);
    EXPECT_NE(text.find("To: anna@example.org\r\n"), std::string::npos);
    // "Kestrun: Passwort zurücksetzen" in base64, as an RFC 2047 encoded word.
    EXPECT_NE(text.find("Subject: =?UTF-8?B?S2VzdHJ1bjogUGFzc3dvcnQgenVyw7xja3NldHplbg==?=\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("@chat.example>\r\n"), std::string::npos);
    // The empty line separates headers from body, and the body's bare line feeds become CR LF.
    EXPECT_NE(text.find("\r\n\r\nZeile 1\r\nZeile 2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST(MailFormat, HeaderValuesCannotAddHeaders) {
    // Copied unchanged, the line break in the subject would end that header and start a Bcc header
    // of its own.
    std::string text = mail::formatMail("Kestrun <a@b.example>",
                                        {"x@example.org\nBcc: y@example.org", "Hallo\r\nBcc: z", ""});
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
}

TEST(MailFormat, AddressOfMailbox) {
    EXPECT_EQ(mail::addressOf("Kestrun <no-reply@chat.example>"), "no-reply@chat.example");
    EXPECT_EQ(mail::addressOf("no-reply@chat.example"), "no-reply@chat.example");
}
