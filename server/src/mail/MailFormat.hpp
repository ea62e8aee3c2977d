#pragma once

#include <string>

#include "domain/MailSender.hpp"

namespace kestrun::mail {

// The mail as RFC 5322 text with CRLF line ends: UTF-8 body sent as 8bit, subject encoded per RFC 2047.
std::string formatMail(const std::string& from, const domain::OutgoingMail& mail);

// The bare address inside "Name <address>", or the text itself.
std::string addressOf(const std::string& mailbox);

}  // namespace kestrun::mail
