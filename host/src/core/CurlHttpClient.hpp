#pragma once

#include <atomic>
#include <string>

#include "core/HttpClient.hpp"

namespace kestrun::host {

/// libcurl for the updater: the manifest only over https (also after redirects), downloads over http or
/// https; the system's CA store unless a CA bundle is given; no time-out of its own. `cancel()` aborts a
/// transfer in flight when the host ends.
class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(std::string caBundle = {}) : caBundle_(std::move(caBundle)) {}

    Outcome<std::string> getText(const std::string& url) override;
    Outcome<std::monostate> download(const std::string& url, const std::vector<std::string>& headers,
                                     const ChunkHandler& onChunk) override;
    void cancel() { cancelled_ = true; }

  private:
    Outcome<std::monostate> transfer(const std::string& url, const std::vector<std::string>& headers,
                                     const ChunkHandler& onChunk, const char* protocols);
    std::string caBundle_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace kestrun::host
