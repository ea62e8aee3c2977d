#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "preview/AddressPolicy.hpp"

namespace kestrun::preview {

struct FetchedPage {
    std::string url;          // where the page was finally loaded from, after redirects
    std::string contentType;  // e.g. "text/html; charset=utf-8"
    std::string body;         // empty unless the page is HTML; at most the body limit
};

// Loads a web page for a preview. Throws a refusal when it cannot.
class PageFetcher {
  public:
    virtual ~PageFetcher() = default;
    virtual FetchedPage fetch(const std::string& acceptedUrl) = 0;
};

struct FetchLimits {
    std::chrono::milliseconds total{5000};  // for the whole chain of redirects
    std::chrono::milliseconds connect{3000};
    std::size_t maxBodyBytes = 1024 * 1024;  // a longer page is read this far only
    int maxRedirects = 3;
};

// Fetches over HTTP(S) with libcurl. Every connection is checked against the policy on the address
// actually connected to, so neither DNS answers nor redirects reach a refused address; redirects are
// followed here, each target checked like the first address. Proxies from the environment are not used.
class CurlPageFetcher : public PageFetcher {
  public:
    CurlPageFetcher(AddressPolicy policy, FetchLimits limits);
    ~CurlPageFetcher() override;
    CurlPageFetcher(const CurlPageFetcher&) = delete;
    CurlPageFetcher& operator=(const CurlPageFetcher&) = delete;

    FetchedPage fetch(const std::string& acceptedUrl) override;

  private:
    AddressPolicy policy_;
    FetchLimits limits_;
};

}  // namespace kestrun::preview
