/*
 * Serves a preview from the cache, from a fetch already running for the same URL, or from a new
 * fetch. load turns failures into Outcome values, so they can be cached and shared like successes,
 * and unpack turns them back into exceptions for each caller. One mutex guards the cache, its age
 * list, the running fetches and the busy count; it is released while a page loads or a caller
 * waits.
 */
#include "preview/LinkPreviewService.hpp"

#include <spdlog/spdlog.h>

#include "preview/HtmlMetadata.hpp"
#include "preview/PreviewUrl.hpp"
#include "preview/TextEncoding.hpp"

namespace kestrun::preview {

LinkPreviewService::LinkPreviewService(AddressPolicy policy, PageFetcher& fetcher,
                                       PreviewCacheSettings settings, domain::Clock clock)
    : policy_(std::move(policy)), fetcher_(fetcher), settings_(settings), clock_(std::move(clock)) {}

LinkPreview LinkPreviewService::preview(std::string_view requested) {
    std::string url = acceptPreviewUrl(requested, policy_);
    std::promise<Outcome> promise;
    std::shared_future<Outcome> pending;
    bool fetchingHere = false;
    {
        std::lock_guard lock(mutex_);
        if (auto cached = cache_.find(url); cached != cache_.end()) {
            if (cached->second.expiresAt > clock_()) return unpack(cached->second.outcome);
            oldestFirst_.erase(cached->second.age);
            cache_.erase(cached);
        }
        // Live cache hits have returned by now, so they are served even at the limit. Waiting
        // callers count too: with a limit of 4, one fetch and three waiters turn away a fifth
        // request, even for the same URL.
        if (busy_ >= settings_.maxConcurrentFetches) throw failure::busy();
        ++busy_;
        if (auto running = inFlight_.find(url); running != inFlight_.end()) {
            pending = running->second;
        } else {
            pending = promise.get_future().share();
            inFlight_.emplace(url, pending);
            fetchingHere = true;
        }
    }
    if (fetchingHere) {
        Outcome outcome = load(url);
        {
            std::lock_guard lock(mutex_);
            // Caching the outcome and removing the running fetch under one lock leaves no gap in
            // which another request would find neither and fetch again.
            remember(url, outcome);
            inFlight_.erase(url);
            --busy_;
        }
        promise.set_value(outcome);
        return unpack(outcome);
    }
    Outcome outcome = pending.get();
    {
        std::lock_guard lock(mutex_);
        --busy_;
    }
    return unpack(outcome);
}

std::size_t LinkPreviewService::cachedEntries() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

LinkPreviewService::Outcome LinkPreviewService::load(const std::string& url) {
    try {
        FetchedPage page = fetcher_.fetch(url);
        std::string html = page.body.empty() ? std::string() : decodeHtmlToUtf8(page.body, page.contentType);
        // Uses the final address after redirects, whereas the cache key remains the URL that was
        // asked for.
        return extractPreview(html, page.url);
    } catch (const domain::Refusal& failure) {
        spdlog::debug("no link preview for host {}: {}", hostOf(url), failure.what());
        return failure;
    } catch (const std::exception& error) {
        spdlog::warn("link preview of host {} failed: {}", hostOf(url), error.what());
        return failure::unreachable();
    }
}

// The caller must hold mutex_. The cache and the age list change together, so each entry has
// exactly one list node.
void LinkPreviewService::remember(const std::string& url, const Outcome& outcome) {
    std::int64_t lifetime =
        std::holds_alternative<LinkPreview>(outcome) ? settings_.successSeconds : settings_.failureSeconds;
    if (auto old = cache_.find(url); old != cache_.end()) {
        oldestFirst_.erase(old->second.age);
        cache_.erase(old);
    }
    while (!oldestFirst_.empty() && cache_.size() >= settings_.maxEntries) {
        // The map entry goes first because its key is read from the list node. Order is by
        // insertion; a cache hit does not make an entry younger.
        cache_.erase(oldestFirst_.front());
        oldestFirst_.pop_front();
    }
    // List iterators survive changes to other nodes, so the entry can keep this one for direct
    // removal later.
    auto age = oldestFirst_.insert(oldestFirst_.end(), url);
    cache_.emplace(url, Entry{outcome, clock_() + lifetime, age});
}

LinkPreview LinkPreviewService::unpack(const Outcome& outcome) {
    if (const auto* failure = std::get_if<domain::Refusal>(&outcome)) throw *failure;
    return std::get<LinkPreview>(outcome);
}

}  // namespace kestrun::preview
