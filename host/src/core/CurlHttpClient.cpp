/*
 * Runs blocking HTTP GETs for the updater, with a fresh libcurl handle per call. The text and
 * download entry points both end in `transfer`, which sets up the handle, performs the request and
 * turns its outcome into success or an error text. Meanwhile libcurl calls `receive` with body
 * bytes and `progress` for cancellation; both reach their state through a `Transfer` on that
 * call's stack. The handler therefore sees chunks before the final result is known.
 */
#include "core/CurlHttpClient.hpp"

#include <curl/curl.h>

#include <memory>

namespace kestrun::host {

namespace {

struct Transfer {
    CURL* curl = nullptr;
    const ChunkHandler* onChunk = nullptr;
    std::atomic<bool>* cancelled = nullptr;
    long status = 0;
    bool statusRefused = false;
    bool handlerFailed = false;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->status == 0) {
        // Read once, on the first body bytes, so that a refused response never reaches the
        // handler: an error page with status 404 stops here.
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->status);
        if (transfer->status < 200 || transfer->status > 299) {
            transfer->statusRefused = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> total;
    if (length >= 0) total = static_cast<std::uint64_t>(length);
    // An exception must not unwind through libcurl's C frames, so it becomes a write error that
    // ends the transfer.
    try {
        (*transfer->onChunk)(std::span(reinterpret_cast<const std::uint8_t*>(data), size * count), total);
    } catch (...) {
        transfer->handlerFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

// A non-zero return makes libcurl abort. `cancelled_` is never reset, so `cancel()` also applies
// to later transfers of the same client.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

}  // namespace

Outcome<std::string> CurlHttpClient::getText(const std::string& url) {
    std::string body;
    ChunkHandler collect = [&body](std::span<const std::uint8_t> chunk, std::optional<std::uint64_t>) {
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    };
    auto result = transfer(url, {}, collect, "https", timeouts_.manifestTotal);
    if (!result) return Outcome<std::string>::failure(result.error());
    return body;
}

// Chunks already handed to `onChunk` are not taken back when the transfer fails later, so the
// caller must discard them.
Outcome<std::monostate> CurlHttpClient::download(const std::string& url,
                                                 const std::vector<std::string>& headers,
                                                 const ChunkHandler& onChunk) {
    // The package is checked against its signature, so it may come over plain http.
    return transfer(url, headers, onChunk, "http,https", timeouts_.downloadTotal);
}

Outcome<std::monostate> CurlHttpClient::transfer(const std::string& url,
                                                 const std::vector<std::string>& headers,
                                                 const ChunkHandler& onChunk, const char* protocols,
                                                 std::chrono::milliseconds total) {
    using Result = Outcome<std::monostate>;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Result::failure("HTTP-Client konnte nicht angelegt werden");
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    // libcurl keeps only the pointer to the list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);

    Transfer transfer{curl.get(), &onChunk, &cancelled_};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    // Without this a redirect could leave the protocols allowed for the first address.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Kestrun-Updater");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line `progress` would not run and `cancel()`
    // would have no effect.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, timeouts_.lowSpeedBytes);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.lowSpeedTime.count()));
    if (!caBundle_.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle_.c_str());

    CURLcode code = curl_easy_perform(handle);
    // A response without a body never calls `receive`, so its status is still 0 here.
    if (transfer.status == 0) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.status);
    // Comes before the other checks of `code`: a 404 with a body ends as a write error, a 404
    // without one as CURLE_OK, and both must give the same status text.
    if (transfer.statusRefused || (code == CURLE_OK && (transfer.status < 200 || transfer.status > 299))) {
        return Result::failure("Download request failed with status: " + std::to_string(transfer.status));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return Result::failure("Update-Server antwortet nicht oder zu langsam (Zeitlimit überschritten)");
    }
    if (code != CURLE_OK) return Result::failure(curl_easy_strerror(code));
    return std::monostate{};
}

}  // namespace kestrun::host
