#pragma once

#include <filesystem>
#include <mutex>

#include "domain/MailSender.hpp"

namespace kestrun::mail {

// Writes each mail as an .eml file into a folder, so password resets work without a mail server.
class OutboxMailer : public domain::MailSender {
  public:
    OutboxMailer(std::filesystem::path folder, std::string from);
    void send(const domain::OutgoingMail& mail) override;

  private:
    std::filesystem::path folder_;
    std::string from_;
    std::mutex mutex_;
    unsigned sequence_ = 0;
};

}  // namespace kestrun::mail
