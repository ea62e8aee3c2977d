/*
 * Builds the headers and body with plain "\n" line ends and turns them all into CRLF in one last
 * pass. Sender, recipient and subject are put on a single line first, because a line break inside
 * them would begin a new header.
 */
#include "mail/MailFormat.hpp"

#include <sodium.h>

#include <ctime>

#include "domain/Crypto.hpp"

namespace kestrun::mail {
namespace {

// Printable ASCII stays as it is; one byte outside 0x20 to 0x7E makes the whole text base64.
std::string encodedWord(const std::string& text) {
    bool ascii = true;
    for (unsigned char ch : text) ascii = ascii && ch >= 0x20 && ch < 0x7F;
    if (ascii) return text;
    // The length macro counts the closing zero byte, which the resize below cuts off: "ü" is two
    // bytes, gets a buffer of 5 and ends as the four characters "w7w=".
    std::string encoded(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.find('\0'));
    return "=?UTF-8?B?" + encoded + "?=";
}

std::string withCrlf(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

std::string withoutLineBreaks(std::string text) {
    for (char& ch : text) {
        if (ch == '\r' || ch == '\n') ch = ' ';
    }
    return text;
}

std::string rfc5322Date() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The time is UTC, which is what makes the fixed "+0000" right; `gmtime_r` fills a local
    // struct, so threads do not share a buffer.
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

}  // namespace

// In "Name <a@b>" the brackets are at 5 and 9, so three characters from position 6 are taken:
// "a@b". A missing bracket returns the text unchanged.
std::string addressOf(const std::string& mailbox) {
    auto open = mailbox.find('<');
    auto close = mailbox.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return mailbox;
    return mailbox.substr(open + 1, close - open - 1);
}

std::string formatMail(const std::string& from, const domain::OutgoingMail& mail) {
    std::string domainPart = addressOf(from);
    // Without an "@", `npos + 1` wraps to 0 and the whole text is kept.
    domainPart = domainPart.substr(domainPart.find('@') + 1);
    std::string headers = "From: " + withoutLineBreaks(from) + "\nTo: " + withoutLineBreaks(mail.to) +
                          "\nSubject: " + encodedWord(withoutLineBreaks(mail.subject)) +
                          "\nDate: " + rfc5322Date() + "\nMessage-ID: <" + domain::newUuid() + "@" +
                          domainPart + ">" +
                          "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8"
                          "\nContent-Transfer-Encoding: 8bit\n\n";
    return withCrlf(headers + mail.text);
}

}  // namespace kestrun::mail
