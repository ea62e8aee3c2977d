#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "core/HttpClient.hpp"

namespace kestrun::host {

/// How long a transfer may take, so that a stalled or crawling server cannot hold the update loop.
struct HttpTimeouts {
    std::chrono::milliseconds connect{30'000};
    /// A transfer slower than `lowSpeedBytes` per second for `lowSpeedTime` is given up.
    long lowSpeedBytes = 1024;
    std::chrono::seconds lowSpeedTime{60};
    std::chrono::milliseconds manifestTotal{60'000};
    /// 512 MiB at about 150 KiB/s still fits; the loop checks only once an hour anyway.
    std::chrono::milliseconds downloadTotal{3'600'000};
};

/// libcurl for the updater: the manifest only over https (also after redirects), downloads over http or
/// https; the system's CA store unless a CA bundle is given. `cancel()` aborts a transfer in flight when
/// the host ends.
class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(std::string caBundle = {}, HttpTimeouts timeouts = {})
        : caBundle_(std::move(caBundle)), timeouts_(timeouts) {}

    Outcome<std::string> getText(const std::string& url) override;
    Outcome<std::monostate> download(const std::string& url, const std::vector<std::string>& headers,
                                     const ChunkHandler& onChunk) override;
    void cancel() { cancelled_ = true; }

  private:
    Outcome<std::monostate> transfer(const std::string& url, const std::vector<std::string>& headers,
                                     const ChunkHandler& onChunk, const char* protocols,
                                     std::chrono::milliseconds total);
    std::string caBundle_;
    HttpTimeouts timeouts_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace kestrun::host
