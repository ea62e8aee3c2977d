#include "gateway/LiveSessions.hpp"

#include <memory>
#include <vector>

#include "domain/AuthService.hpp"
#include "gateway/Session.hpp"

namespace kestrun::gateway {

LiveSessions::Generation LiveSessions::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool LiveSessions::add(Session& session, Generation verifiedAt) {
    std::lock_guard lock(mutex_);
    byUser_[session.user->id].insert(&session);
    return verifiedAt == generation_;
}

void LiveSessions::remove(Session& session) {
    if (!session.user) return;
    std::lock_guard lock(mutex_);
    auto user = byUser_.find(session.user->id);
    if (user == byUser_.end()) return;
    user->second.erase(&session);
    if (user->second.empty()) byUser_.erase(user);
}

std::size_t LiveSessions::end(const domain::EndedSessions& ended, const http::SocketClose& why) {
    std::vector<std::shared_ptr<http::SocketConnection>> closing;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        auto user = byUser_.find(ended.userId);
        if (user == byUser_.end()) return 0;
        for (Session* session : user->second) {
            if (!ended.covers(session->user->id, session->tokenHash)) continue;
            session->ended.store(true, std::memory_order_release);
            if (auto connection = session->connection()) closing.push_back(std::move(connection));
        }
    }
    for (const auto& connection : closing) connection->close(why);
    return closing.size();
}

}  // namespace kestrun::gateway
