/*
 * Keeps verified sessions in two maps under one lock: token hash to user and end time, and user to
 * token hashes, so that a revocation finds a user's entries without a scan. A caller that misses
 * in `userOf` takes `generation`, reads the session from its store and passes both to `remember`.
 * Lookups share the lock; changes take it alone.
 */
#include "domain/SessionCache.hpp"

#include <algorithm>
#include <mutex>

namespace kestrun::domain {

std::optional<std::string> SessionCache::userOf(const std::string& tokenHash, std::int64_t now) const {
    std::shared_lock lock(mutex_);
    auto entry = byToken_.find(tokenHash);
    // An entry ending exactly at `now` is already over. It stays in the map, because the shared
    // lock permits no erasing.
    if (entry == byToken_.end() || entry->second.until <= now) return std::nullopt;
    return entry->second.userId;
}

SessionCache::Generation SessionCache::generation() const {
    std::shared_lock lock(mutex_);
    return generation_;
}

void SessionCache::remember(const std::string& tokenHash, const std::string& userId,
                            std::int64_t sessionExpiresAt, std::int64_t now, Generation readAt) {
    std::unique_lock lock(mutex_);
    if (readAt != generation_) return;  // the session may have ended after it was read
    if (byToken_.size() >= maxEntries_) dropExpired(now);
    // With nothing expired to drop, the new session is simply not cached, and its next request
    // misses again.
    if (byToken_.size() >= maxEntries_) return;
    // With 60 seconds to keep and now at 1000, a session ending at 5000 is kept until 1060, one
    // ending at 1030 until 1030.
    byToken_[tokenHash] = Entry{userId, std::min(sessionExpiresAt, now + keepSeconds_)};
    tokensOfUser_[userId].insert(tokenHash);
}

void SessionCache::revoke(const std::string& userId) {
    std::unique_lock lock(mutex_);
    // Raised even when the user has nothing cached: another thread may have read the session
    // already and be about to remember it. The counter is shared by all users, so their pending
    // `remember` calls are dropped too, which costs them only another read.
    ++generation_;
    auto tokens = tokensOfUser_.find(userId);
    if (tokens == tokensOfUser_.end()) return;
    for (const auto& token : tokens->second) byToken_.erase(token);
    tokensOfUser_.erase(tokens);
}

std::size_t SessionCache::size() const {
    std::shared_lock lock(mutex_);
    return byToken_.size();
}

void SessionCache::dropExpired(std::int64_t now) {
    for (auto entry = byToken_.begin(); entry != byToken_.end();) {
        if (entry->second.until > now) {
            ++entry;
            continue;
        }
        // The token leaves the user's set first, while the entry still holds the user id and hash
        // needed to find it; a set left empty goes too.
        auto tokens = tokensOfUser_.find(entry->second.userId);
        if (tokens != tokensOfUser_.end()) {
            tokens->second.erase(entry->first);
            if (tokens->second.empty()) tokensOfUser_.erase(tokens);
        }
        entry = byToken_.erase(entry);
    }
}

}  // namespace kestrun::domain
