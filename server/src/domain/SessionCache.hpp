#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kestrun::domain {

// Sign-in sessions verified a moment ago, by the hash of their token, so that a request does not read its
// session again. An entry lives `keepSeconds` at most and never past its session; `revoke` drops every
// entry of a user at once. Thread-safe. Holds at most `maxEntries`; when full, expired entries go first.
class SessionCache {
  public:
    // What `remember` needs to know that no revocation happened since the session was read.
    using Generation = std::uint64_t;

    explicit SessionCache(std::int64_t keepSeconds = 60, std::size_t maxEntries = 100'000)
        : keepSeconds_(keepSeconds), maxEntries_(maxEntries) {}

    // The user of a cached session that is still valid at `now`.
    std::optional<std::string> userOf(const std::string& tokenHash, std::int64_t now) const;

    // Taken before the session is read; `remember` keeps nothing when a revocation came in between.
    Generation generation() const;

    // Keeps a session just read from the store.
    void remember(const std::string& tokenHash, const std::string& userId, std::int64_t sessionExpiresAt,
                  std::int64_t now, Generation readAt);

    // Forgets every session of the user, for sign-out, password reset or account deletion here or on
    // another node: the next request with one of its tokens reads the store again.
    void revoke(const std::string& userId);

    std::size_t size() const;

  private:
    struct Entry {
        std::string userId;
        std::int64_t until;
    };
    void dropExpired(std::int64_t now);

    std::int64_t keepSeconds_;
    std::size_t maxEntries_;
    mutable std::shared_mutex mutex_;
    Generation generation_ = 0;
    std::unordered_map<std::string, Entry> byToken_;
    std::unordered_map<std::string, std::unordered_set<std::string>> tokensOfUser_;
};

}  // namespace kestrun::domain
