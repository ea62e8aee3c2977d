/*
 * Carries out the HTTP half of a WHIP session with libcurl: one POST that trades an SDP offer for
 * an answer, and one DELETE that ends the session. postOffer and deleteSession both go through
 * perform, which blocks until the transfer ends and fills a Reply through two libcurl callbacks.
 * postOffer turns that Reply into a WhipSession, whose resource address the caller keeps for
 * deleteSession. No state is kept between calls: each request sets up and frees its own handle.
 */
#include "WhipClient.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace kestrun::capture {

namespace {

constexpr long kOfferTimeoutSeconds = 15;
// The host waits about three seconds for the program to end once it is told to stop.
constexpr long kDeleteTimeoutSeconds = 2;

// One deleter serves three libcurl types: overload resolution picks the matching cleanup call.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <class T>
using CurlPointer = std::unique_ptr<T, CurlDeleter>;

struct Reply {
    // Stays 0 until a response has arrived, so it has a meaning only after perform returned an
    // empty text.
    long status = 0;
    std::string body;
    std::string location;
};

// The body may arrive in several pieces, so each one is appended. Returning anything but the full
// byte count makes libcurl abort the transfer with a write error.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* target) {
    std::string line(data, size * count);
    // A redirect's headers come before the final ones: every status line starts the collection afresh.
    if (line.rfind("HTTP/", 0) == 0) static_cast<Reply*>(target)->location.clear();
    // Only the first colon splits the line, so "Location: /s/a:1" keeps its second colon in the
    // value. The name is lowercased because HTTP header names are case-insensitive.
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "location") {
            std::string value = line.substr(colon + 1);
            auto first = value.find_first_not_of(" \t");
            auto last = value.find_last_not_of(" \t\r\n");
            // For " /s/1\r\n" first is 1 and last is 4, which takes four characters. A value of
            // just "\r\n" has first 0 and last npos; the unsigned sum wraps to length 0, so the
            // location stays empty.
            static_cast<Reply*>(target)->location =
                first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
    }
    return size * count;
}

/// One request; the error text is empty when a response (of any status) arrived.
std::string perform(const char* method, const std::string& url, const std::string& token,
                    const std::string* offer, long timeoutSeconds, Reply& reply) {
    CurlPointer<CURL> curl(curl_easy_init());
    if (!curl) return "libcurl could not be initialised";
    std::string authorization = "Authorization: Bearer " + token;
    CurlPointer<curl_slist> headers(curl_slist_append(nullptr, authorization.c_str()));
    if (offer != nullptr) {
        // The list is released before it is extended; otherwise reset would free the very nodes
        // that append returns.
        headers.reset(curl_slist_append(headers.release(), "Content-Type: application/sdp"));
        // libcurl keeps only the pointer to the offer, so the string must live until the transfer
        // is over. The explicit size spares libcurl from measuring the text itself.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, offer->c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(offer->size()));
    }
    // This replaces only the method word. POSTFIELDS already makes the offer a POST; without it
    // the request has no body and becomes a DELETE.
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which could disturb the rest of the
    // process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply);
    CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) return curl_easy_strerror(code);
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return {};
}

// Cuts the text to 200 bytes and flattens line breaks, so a long error page still fits on one log
// line.
std::string excerpt(const std::string& body) {
    std::string text = body.substr(0, 200);
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

// Both alternatives are strings, so only the index tells success (0) from failure (1), and each
// return has to name it. With a base path of /whip/v1, "/s/1" resolves to /s/1 and "s/1" to
// /whip/s/1.
std::variant<std::string, std::string> resolveLocation(const std::string& base, const std::string& location) {
    using Result = std::variant<std::string, std::string>;
    CurlPointer<CURLU> url(curl_url());
    if (!url) return Result(std::in_place_index<1>, "libcurl could not be initialised");
    if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return Result(std::in_place_index<1>, "the WHIP URL is not an absolute address");
    }
    // A relative reference is resolved against the address already held; an absolute one replaces it.
    if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return Result(std::in_place_index<1>, "the Location \"" + excerpt(location) + "\" is not an address");
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        return Result(std::in_place_index<1>, "the Location could not be resolved");
    }
    std::string resolved(text);
    curl_free(text);
    return Result(std::in_place_index<0>, std::move(resolved));
}

bool usableBearerToken(const std::string& token) {
    if (token.empty()) return false;
    // Unsigned, so that bytes from 0x80 up are not taken for negative values and refused as
    // control characters.
    for (unsigned char c : token) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool endpointIsLoopback(const std::string& endpoint) {
    CurlPointer<CURLU> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) return false;
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &text, 0) != CURLUE_OK) return false;
    std::string host(text);
    curl_free(text);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    in_addr ipv4{};
    if (inet_pton(AF_INET, host.c_str(), &ipv4) == 1) return (ntohl(ipv4.s_addr) >> 24) == 127;
    // libcurl hands out an IPv6 host with its brackets, hence the bracketed form here.
    return host == "localhost" || host == "[::1]";
}

std::variant<WhipSession, std::string> postOffer(const std::string& endpoint, const std::string& token,
                                                 const std::string& offer) {
    Reply reply;
    if (auto error = perform("POST", endpoint, token, &offer, kOfferTimeoutSeconds, reply); !error.empty()) {
        return "WHIP offer not delivered: " + error;
    }
    if (reply.status != 201) {
        return "WHIP endpoint answered " + std::to_string(reply.status) +
               " instead of 201: " + excerpt(reply.body);
    }
    if (reply.location.empty()) return std::string("WHIP endpoint answered without a Location");
    if (reply.body.empty()) return std::string("WHIP endpoint answered without an SDP answer");
    // The Location may be relative to the endpoint, while deleteSession needs a complete address
    // later.
    auto resource = resolveLocation(endpoint, reply.location);
    if (resource.index() == 1) return std::get<1>(resource);
    return WhipSession{std::get<0>(std::move(resource)), std::move(reply.body)};
}

std::string deleteSession(const std::string& resource, const std::string& token) {
    Reply reply;
    if (auto error = perform("DELETE", resource, token, nullptr, kDeleteTimeoutSeconds, reply);
        !error.empty()) {
        return "WHIP session not ended: " + error;
    }
    if (reply.status < 200 || reply.status >= 300) {
        return "WHIP endpoint answered the DELETE with " + std::to_string(reply.status);
    }
    return {};
}

}  // namespace kestrun::capture
