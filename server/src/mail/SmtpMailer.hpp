#pragma once

#include <string>

#include "domain/MailSender.hpp"

namespace kestrun::mail {

// Sends through an SMTP server: smtp:// with STARTTLS when offered, smtps:// with TLS from the start.
// Credentials may stand in the URL; they are never logged.
class SmtpMailer : public domain::MailSender {
  public:
    SmtpMailer(std::string url, std::string from);
    void send(const domain::OutgoingMail& mail) override;  // throws std::runtime_error on failure

  private:
    std::string url_;
    std::string from_;
};

}  // namespace kestrun::mail
