/*
 * Answers what a user may do in a channel from one immutable snapshot of member standings per
 * server. A snapshot is looked up under the mutex, read from the store outside it when absent, and
 * kept only if nothing was invalidated meanwhile. Holders share ownership, so dropping a snapshot
 * from the cache leaves theirs alive but unchanged.
 */
#include "domain/PermissionCache.hpp"

#include "domain/Permissions.hpp"
#include "store/MembershipRepository.hpp"

namespace kestrun::domain {

ServerPermissions::ServerPermissions(std::unordered_map<std::string, model::MemberStanding> members)
    : members_(std::move(members)) {}

const model::MemberStanding& ServerPermissions::standing(const std::string& userId) const {
    // One shared empty standing lets a reference be returned for unknown ids too; a reference to a
    // found standing lives only as long as this snapshot.
    static const model::MemberStanding stranger;
    auto found = members_.find(userId);
    return found == members_.end() ? stranger : found->second;
}

ChannelAudience::ChannelAudience(std::shared_ptr<const ServerPermissions> server,
                                 std::vector<model::PermissionOverwrite> overwrites)
    : server_(std::move(server)), overwrites_(std::move(overwrites)) {}

std::int64_t ChannelAudience::bits(const std::string& userId) const {
    return channelPermissions(server_->standing(userId), overwrites_);
}

bool ChannelAudience::sees(const std::string& userId) const {
    return has(bits(userId), permission::SEE_CHANNELS);
}

PermissionCache::PermissionCache(store::Database& database) : database_(database) {}

std::shared_ptr<const ServerPermissions> PermissionCache::of(const std::string& serverId) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto found = servers_.find(serverId); found != servers_.end()) return found->second;
        generation = generation_;
    }
    std::unordered_map<std::string, model::MemberStanding> members;
    for (auto& [userId, standing] : store::MembershipRepository(database_).standings(serverId))
        members.emplace(std::move(userId), std::move(standing));
    auto snapshot = std::make_shared<const ServerPermissions>(std::move(members));
    // A server without members does not exist: asking for made-up ids must not fill the cache.
    std::lock_guard lock(mutex_);
    // A snapshot read at generation 4 is returned but not kept if a change raised the counter to 5
    // during the read, since it may predate that change.
    if (generation_ == generation && snapshot->memberCount() > 0) servers_[serverId] = snapshot;
    return snapshot;
}

void PermissionCache::forget(const std::string& serverId) {
    std::lock_guard lock(mutex_);
    servers_.erase(serverId);
    ++generation_;
}

void PermissionCache::invalidate(const std::string& serverId) {
    forget(serverId);
    // The lock is released by now, so the listener may call back into the cache without deadlock.
    if (listener_) listener_(serverId);
}

void PermissionCache::onInvalidate(std::function<void(const std::string& serverId)> listener) {
    listener_ = std::move(listener);
}

}  // namespace kestrun::domain
