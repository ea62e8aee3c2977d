/*
 * Exercises the cache, the refusals and the shared fetches of LinkPreviewService without a
 * network. A fake fetcher counts its calls per address, so a test can tell a remembered answer
 * from a new fetch. The concurrency test holds one fetch open, lets a second thread ask for the
 * same address and fills the remaining place before letting go. The fetcher's mutex and condition
 * variable order these threads, so no test has to sleep.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "api/RefusalStatus.hpp"
#include "preview/LinkPreviewService.hpp"

using namespace kestrun::preview;

namespace {

// Serves a small page for every address; "https://langsam.example/" is held until released, and addresses
// containing "kaputt" fail.
class FakeFetcher : public PageFetcher {
  public:
    // The call is counted and announced before any waiting, so waitForCall returns while the slow
    // fetch is still held.
    FetchedPage fetch(const std::string& url) override {
        std::unique_lock lock(mutex_);
        ++calls_[url];
        changed_.notify_all();
        // Waiting gives up the mutex, so other addresses can be fetched meanwhile. The flag also
        // covers a release that came first and spurious wake-ups.
        if (url == kSlow) changed_.wait(lock, [this] { return released_; });
        if (url.find("kaputt") != std::string::npos) throw failure::unreachable();
        return {url, "text/html", "<title>Seite " + url + "</title>"};
    }
    int calls(const std::string& url) {
        std::lock_guard lock(mutex_);
        return calls_[url];
    }
    void waitForCall(const std::string& url) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_[url] > 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    static constexpr const char* kSlow = "https://langsam.example/";

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> calls_;
    // Never set back, so later fetches of the slow address pass straight through.
    bool released_ = false;
};

// Turns the outcome into an HTTP status, 200 for a preview and otherwise the one for the kind of
// refusal. Other exceptions pass through and fail the test.
int statusOf(LinkPreviewService& service, const std::string& url) {
    try {
        service.preview(url);
        return 200;
    } catch (const kestrun::domain::Refusal& failure) {
        return kestrun::api::httpStatusOf(failure.kind());
    }
}

}  // namespace

TEST(LinkPreviewService, RemembersPreviewsAndFailuresForTheirLifetimes) {
    FakeFetcher fetcher;
    std::int64_t now = 1000;
    // The clock is read through a reference, so raising now moves the service's time in seconds.
    LinkPreviewService service(AddressPolicy(), fetcher, {}, [&now] { return now; });
    const std::string page = "https://seite.example/", broken = "https://kaputt.example/";

    EXPECT_EQ(service.preview(page).title, "Seite " + page);
    // Scheme and host are compared without case and the fragment is dropped, so this is answered
    // from the cache.
    EXPECT_EQ(service.preview("HTTPS://Seite.Example/#oben").title, "Seite " + page);  // the same address
    EXPECT_EQ(statusOf(service, broken), 502);
    EXPECT_EQ(statusOf(service, broken), 502);
    EXPECT_EQ(fetcher.calls(page), 1);
    EXPECT_EQ(fetcher.calls(broken), 1);

    now += 301;  // failures are tried again after five minutes, previews kept for an hour
    EXPECT_EQ(statusOf(service, broken), 502);
    service.preview(page);
    EXPECT_EQ(fetcher.calls(broken), 2);
    EXPECT_EQ(fetcher.calls(page), 1);
    // Time is now 4601, which is 3601 seconds after the first fetch. The hit at 1301 did not
    // extend the lifetime, or the preview would still be valid.
    now += 3300;
    service.preview(page);
    EXPECT_EQ(fetcher.calls(page), 2);
}

TEST(LinkPreviewService, RefusesBeforeFetchingAndKeepsABoundedCache) {
    FakeFetcher fetcher;
    PreviewCacheSettings settings;
    settings.maxEntries = 3;
    LinkPreviewService service(AddressPolicy(), fetcher, settings);
    // The loopback address is refused by policy with 403, the foreign scheme as a bad request with
    // 400.
    EXPECT_EQ(statusOf(service, "http://127.0.0.1/"), 403);
    EXPECT_EQ(statusOf(service, "ftp://seite.example/"), 400);
    EXPECT_EQ(fetcher.calls("http://127.0.0.1/"), 0);

    // With room for three entries, seite2 to seite4 remain.
    for (int i = 0; i < 5; ++i) service.preview("https://seite" + std::to_string(i) + ".example/");
    EXPECT_EQ(service.cachedEntries(), 3u);
    service.preview("https://seite4.example/");
    service.preview("https://seite0.example/");
    EXPECT_EQ(fetcher.calls("https://seite4.example/"), 1);  // still remembered
    EXPECT_EQ(fetcher.calls("https://seite0.example/"), 2);  // the oldest made room
}

TEST(LinkPreviewService, JoinsARunningFetchAndTurnsAwayRequestsBeyondTheBound) {
    FakeFetcher fetcher;
    PreviewCacheSettings settings;
    settings.maxConcurrentFetches = 2;
    LinkPreviewService service(AddressPolicy(), fetcher, settings);
    const std::string slow = FakeFetcher::kSlow;

    std::optional<std::string> first, second;
    std::thread fetching([&] { first = service.preview(slow).title; });
    fetcher.waitForCall(slow);
    std::thread joining([&] {
        // Turned away while the probe below holds the other place; it then tries again.
        while (!second) {
            try {
                second = service.preview(slow).title;
            } catch (const kestrun::domain::Refusal& failure) {
                if (failure.kind() != kestrun::domain::RefusalKind::Unavailable) throw;
            }
        }
    });
    // Once the second request waits for the first one's fetch, both places are taken.
    int quick = 0;
    while (statusOf(service, "https://schnell" + std::to_string(quick) + ".example/") == 200) ++quick;
    EXPECT_EQ(statusOf(service, "https://noch-eine.example/"), 503);

    // Must come before the joins, since both threads wait for this fetch.
    fetcher.release();
    fetching.join();
    joining.join();
    EXPECT_EQ(first, "Seite " + slow);
    EXPECT_EQ(second, "Seite " + slow);
    EXPECT_EQ(fetcher.calls(slow), 1);
    // Being turned away for lack of room is not remembered as a failure of the address.
    EXPECT_EQ(statusOf(service, "https://noch-eine.example/"), 200);
}
