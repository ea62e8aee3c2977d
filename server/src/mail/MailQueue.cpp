/*
 * Callers append a mail under the mutex and return; the single worker takes mails out in order and
 * delivers them with the mutex released, so a slow delivery does not block `send`.
 */
#include "mail/MailQueue.hpp"

#include <spdlog/spdlog.h>

namespace kestrun::mail {

// The worker is the last member declared, so the mutex, condition and queue exist before its
// thread uses them.
MailQueue::MailQueue(std::unique_ptr<domain::MailSender> delivery)
    : delivery_(std::move(delivery)), worker_([this] { run(); }) {}

MailQueue::~MailQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void MailQueue::send(const domain::OutgoingMail& mail) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(mail);
    }
    wake_.notify_one();
}

void MailQueue::run() {
    constexpr int kAttempts = 3;
    for (;;) {
        domain::OutgoingMail mail;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // An empty queue here means stopping; otherwise the mail is still delivered, even
            // during shutdown.
            if (pending_.empty()) return;
            mail = std::move(pending_.front());
            pending_.pop_front();
        }
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            try {
                delivery_->send(mail);
                break;
            } catch (const std::exception& error) {
                spdlog::warn("mail \"{}\" to {}: attempt {} of {} failed: {}", mail.subject, mail.to, attempt,
                             kAttempts, error.what());
                // Waits 2 seconds, then 4; after the third failure the mail is dropped.
                if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::seconds(2 * attempt));
            }
        }
    }
}

}  // namespace kestrun::mail
