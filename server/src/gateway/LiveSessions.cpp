/*
 * Keeps sessions by user and ends them by marking them and closing their connections. A caller
 * reads generation(), verifies its token, then calls add(). Since end() raises the counter under
 * the same mutex, an end that came in between shows as a mismatch.
 */
#include "gateway/LiveSessions.hpp"

#include <vector>

#include "domain/AuthService.hpp"

namespace kestrun::gateway {

LiveSessions::Generation LiveSessions::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool LiveSessions::add(Key session, Entry entry, Generation verifiedAt) {
    std::lock_guard lock(mutex_);
    std::string userId = entry.userId;
    // Stored even when the answer is false, so a later end() still finds the session.
    byUser_[userId].insert_or_assign(session, std::move(entry));
    return verifiedAt == generation_;
}

void LiveSessions::remove(Key session, const std::string& userId) {
    std::lock_guard lock(mutex_);
    auto user = byUser_.find(userId);
    if (user == byUser_.end()) return;
    user->second.erase(session);
    if (user->second.empty()) byUser_.erase(user);
}

std::size_t LiveSessions::end(const domain::EndedSessions& ended, const http::SocketClose& why) {
    std::vector<std::shared_ptr<http::SocketConnection>> closing;
    {
        std::lock_guard lock(mutex_);
        // Raised even when the user has no entry here: a session still verifying its token is not
        // registered yet.
        ++generation_;
        auto user = byUser_.find(ended.userId);
        if (user == byUser_.end()) return 0;
        for (auto& [key, entry] : user->second) {
            if (!ended.covers(entry.userId, entry.tokenHash)) continue;
            entry.ended->store(true, std::memory_order_release);
            if (auto connection = entry.connection.lock()) closing.push_back(std::move(connection));
        }
    }
    // Runs without the lock, since Session's destructor calls remove(), which takes the same
    // non-recursive mutex.
    for (const auto& connection : closing) connection->close(why);
    return closing.size();
}

}  // namespace kestrun::gateway
