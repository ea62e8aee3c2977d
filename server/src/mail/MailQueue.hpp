#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "domain/MailSender.hpp"

namespace kestrun::mail {

// Hands mails to a background thread, so a request never waits for (or reveals the speed of) delivery.
// A failed delivery is retried a few times, then logged. Pending mails are delivered before destruction ends.
class MailQueue : public domain::MailSender {
  public:
    explicit MailQueue(std::unique_ptr<domain::MailSender> delivery);
    ~MailQueue() override;
    void send(const domain::OutgoingMail& mail) override;

  private:
    void run();

    std::unique_ptr<domain::MailSender> delivery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<domain::OutgoingMail> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kestrun::mail
