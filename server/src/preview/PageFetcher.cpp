/*
 * Loads a page with one libcurl request per hop, following redirects in its own loop so that each
 * target passes acceptPreviewUrl. A Transfer carries state between fetch and two callbacks:
 * openCheckedSocket vets the address before a socket exists, and receiveBody decides from the
 * content type whether to keep data. Both can stop a request on purpose, so fetch reads the
 * Transfer flags together with libcurl's result code to tell a refusal or a deliberate stop from a
 * real failure.
 */
#include "preview/PageFetcher.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "preview/PreviewRefusals.hpp"
#include "preview/PreviewUrl.hpp"

namespace kestrun::preview {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kUserAgent = "KestrunLinkPreview/1.0";

// State of a single request. Each hop starts with a new one, so the body and flags of a redirect
// response do not carry over to the next page.
struct Transfer {
    CURL* curl = nullptr;
    const AddressPolicy* policy = nullptr;
    std::size_t maxBodyBytes = 0;
    std::string body;
    bool refusedAddress = false;
    bool bodyWanted = false;
    bool bodyDecided = false;
    bool cutAtLimit = false;
};

// Compares the media type without parameters, spaces or case, so "Text/HTML; charset=utf-8" counts
// as HTML. A missing header does not.
bool isHtml(const char* contentType) {
    if (contentType == nullptr) return false;
    std::string type(contentType);
    type = type.substr(0, type.find(';'));
    type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return type == "text/html" || type == "application/xhtml+xml";
}

curl_socket_t openCheckedSocket(void* data, curlsocktype purpose, curl_sockaddr* address) {
    auto* transfer = static_cast<Transfer*>(data);
    auto destination = addressOf(&address->addr);
    if (purpose != CURLSOCKTYPE_IPCXN || !destination || !transfer->policy->permits(*destination)) {
        // libcurl reports a bad socket as a plain connection failure, so the flag preserves the
        // reason. It is consulted after a failed transfer, which lets a host succeed through
        // another, permitted address.
        transfer->refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Keeps the body of an HTML page up to the limit and ends the transfer there; anything else is not read.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* transfer = static_cast<Transfer*>(userData);
    if (!transfer->bodyDecided) {
        const char* contentType = nullptr;
        curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_TYPE, &contentType);
        transfer->bodyWanted = isHtml(contentType);
        transfer->bodyDecided = true;
    }
    // Returning fewer bytes than were delivered makes libcurl stop with CURLE_WRITE_ERROR, which
    // fetch recognises as intended.
    if (!transfer->bodyWanted) return 0;
    std::size_t length = size * count;
    // This cannot wrap around, because the append never takes more than the room left. With a
    // limit of 1048576 and 1040000 bytes held, a chunk of 16384 adds 8576 and ends the transfer.
    std::size_t room = transfer->maxBodyBytes - transfer->body.size();
    transfer->body.append(data, std::min(length, room));
    if (length >= room) {
        transfer->cutAtLimit = true;
        return 0;
    }
    return length;
}

// Other 3xx codes, such as 304, are left out and end as unreachable in fetch.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

CurlPageFetcher::CurlPageFetcher(AddressPolicy policy, FetchLimits limits)
    : policy_(std::move(policy)), limits_(limits) {
    // Global initialisation is counted by libcurl, so this call is paired with the cleanup in the
    // destructor.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlPageFetcher::~CurlPageFetcher() { curl_global_cleanup(); }

FetchedPage CurlPageFetcher::fetch(const std::string& acceptedUrl) {
    const auto deadline = Clock::now() + limits_.total;
    std::string url = acceptedUrl;
    for (int redirects = 0;; ++redirects) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // One deadline covers all hops: if the first uses 3500 of 5000 ms, the next gets 1500 for
        // connecting and loading together. Zero must not get through, since libcurl takes a
        // timeout of 0 as no limit.
        if (remaining.count() <= 0) throw failure::timedOut();

        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) throw failure::unreachable();
        Transfer transfer;
        transfer.curl = curl.get();
        transfer.policy = &policy_;
        transfer.maxBodyBytes = limits_.maxBodyBytes;
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
            curl_slist_append(nullptr, "Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.1"),
            curl_slist_free_all);
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
        // Keeps libcurl from using signals for timeouts, which matters in a process with several
        // threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::min(remaining, limits_.connect).count()));
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openCheckedSocket);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

        CURLcode result = curl_easy_perform(handle);
        // A write error is expected when the body reached its limit or was not HTML. The status
        // and headers have arrived by then, so a redirect with a plain-text body is still
        // followed.
        bool stoppedReading = result == CURLE_WRITE_ERROR && (transfer.cutAtLimit || !transfer.bodyWanted);
        if (result != CURLE_OK && !stoppedReading) {
            if (transfer.refusedAddress) throw failure::refusedAddress();
            if (result == CURLE_OPERATION_TIMEDOUT) throw failure::timedOut();
            throw failure::unreachable();
        }

        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        const char* redirectTo = nullptr;
        // libcurl gives the target as an absolute URL, even for a relative Location header, and
        // null if there is none.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirectTo);
        if (isRedirect(status) && redirectTo != nullptr) {
            // With a limit of 3, up to four requests are made, and a redirect from the fourth is
            // refused.
            if (redirects == limits_.maxRedirects) throw failure::tooManyRedirects();
            // redirectTo points into memory owned by the handle, so the new URL must be stored
            // before the next iteration destroys it.
            url = acceptPreviewUrl(redirectTo, policy_);
            continue;
        }
        if (status < 200 || status >= 300) throw failure::unreachable();

        const char* contentType = nullptr;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
        FetchedPage page;
        page.url = url;
        page.contentType = contentType == nullptr ? "" : contentType;
        // A page of another type is still returned as a success, with its URL and type but an
        // empty body.
        if (isHtml(contentType)) page.body = std::move(transfer.body);
        return page;
    }
}

}  // namespace kestrun::preview
