/*
 * Writes each mail to a new file under a mutex that also guards the sequence number. A failed
 * write is logged and not thrown, so a `MailQueue` in front does not try it again.
 */
#include "mail/OutboxMailer.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>

#include "mail/MailFormat.hpp"

namespace kestrun::mail {

OutboxMailer::OutboxMailer(std::filesystem::path folder, std::string from)
    : folder_(std::move(folder)), from_(std::move(from)) {
    std::filesystem::create_directories(folder_);
    // Replacing the permissions leaves access to the owner alone, even when the folder existed
    // before with wider ones.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

void OutboxMailer::send(const domain::OutgoingMail& mail) {
    std::lock_guard lock(mutex_);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // The name sorts by time; the sequence keeps two mails of the same millisecond apart.
    std::filesystem::path file =
        folder_ / (std::to_string(millis) + "-" + std::to_string(++sequence_) + ".eml");
    std::ofstream out(file, std::ios::binary);
    out << formatMail(from_, mail);
    // Closing flushes the buffer, so a write that fails that late still shows in the check below.
    out.close();
    if (!out) {
        spdlog::error("mail to {} could not be written to {}", mail.to, file.string());
        return;
    }
    spdlog::info("mail \"{}\" to {} written to {}", mail.subject, mail.to, file.string());
}

}  // namespace kestrun::mail
