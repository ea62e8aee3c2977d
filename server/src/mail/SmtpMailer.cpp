/*
 * Delivers each mail in one blocking call with a curl handle of its own, so sends share no
 * connection state. libcurl pulls the formatted text through `readChunk`. A failure becomes an
 * exception, which is what makes `MailQueue` try again.
 */
#include "mail/SmtpMailer.hpp"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "mail/MailFormat.hpp"

namespace kestrun::mail {
namespace {

struct Upload {
    std::string data;
    std::size_t offset = 0;
};

// Copies what fits and moves the offset on. Ten bytes read through a buffer of four return 4, 4, 2
// and then 0, which tells libcurl that the mail is complete.
std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto* upload = static_cast<Upload*>(userData);
    std::size_t length = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

}  // namespace

SmtpMailer::SmtpMailer(std::string url, std::string from) : url_(std::move(url)), from_(std::move(from)) {}

void SmtpMailer::send(const domain::OutgoingMail& mail) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw std::runtime_error("libcurl could not start");
    Upload upload{formatMail(from_, mail)};
    std::string sender = "<" + addressOf(from_) + ">";
    std::string recipient = "<" + mail.to + ">";
    curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readChunk);
    // libcurl keeps just the pointer, so `upload` must live until the transfer ends; the same
    // holds for the recipient list.
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    // Keeps libcurl from using signals for its timeouts, which does not mix with threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    CURLcode result = curl_easy_perform(curl.get());
    // Freed before the result is checked, so the throw below does not leak it.
    curl_slist_free_all(recipients);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(result));
}

}  // namespace kestrun::mail
