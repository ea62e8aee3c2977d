#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "domain/Clock.hpp"
#include "model/LinkPreview.hpp"
#include "preview/AddressPolicy.hpp"
#include "preview/PageFetcher.hpp"
#include "preview/PreviewRefusals.hpp"

namespace kestrun::preview {

using model::LinkPreview;

struct PreviewCacheSettings {
    std::int64_t successSeconds = 3600;
    std::int64_t failureSeconds = 300;
    std::size_t maxEntries = 2000;
    std::size_t maxConcurrentFetches = 4;  // requests waiting for a page; more are turned away at once
};

// Answers previews of web pages, remembering answers and failures for a while. Thread-safe. A link asked
// for again while it is being fetched waits for that fetch instead of starting another one.
class LinkPreviewService {
  public:
    LinkPreviewService(AddressPolicy policy, PageFetcher& fetcher, PreviewCacheSettings settings = {},
                       domain::Clock clock = domain::systemSeconds);

    // Throws a refusal for a refused or unusable link, a page that cannot be loaded, or when too many
    // pages are being loaded already.
    LinkPreview preview(std::string_view url);

    std::size_t cachedEntries() const;

  private:
    using Outcome = std::variant<LinkPreview, domain::Refusal>;
    struct Entry {
        Outcome outcome;
        std::int64_t expiresAt;
        std::list<std::string>::iterator age;
    };

    Outcome load(const std::string& url);
    void remember(const std::string& url, const Outcome& outcome);
    static LinkPreview unpack(const Outcome& outcome);

    AddressPolicy policy_;
    PageFetcher& fetcher_;
    PreviewCacheSettings settings_;
    domain::Clock clock_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> cache_;
    std::list<std::string> oldestFirst_;
    std::unordered_map<std::string, std::shared_future<Outcome>> inFlight_;
    std::size_t busy_ = 0;
};

}  // namespace kestrun::preview
