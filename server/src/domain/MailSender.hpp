#pragma once

#include <string>

namespace kestrun::domain {

struct OutgoingMail {
    std::string to;
    std::string subject;
    std::string text;  // plain UTF-8 text
};

// Delivers mails; implementations may queue them, so `send` never waits for a mail server.
class MailSender {
  public:
    virtual ~MailSender() = default;
    virtual void send(const OutgoingMail& mail) = 0;
};

}  // namespace kestrun::domain
