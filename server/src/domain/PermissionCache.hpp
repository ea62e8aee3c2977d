#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {
class Database;
}  // namespace kestrun::store

namespace kestrun::domain {

// The standing of every member of one server at one moment: membership, ownership and roles. Immutable
// once made; a change makes a new one.
class ServerPermissions {
  public:
    explicit ServerPermissions(std::unordered_map<std::string, model::MemberStanding> members);

    // Not a member: a standing with `member == false`.
    const model::MemberStanding& standing(const std::string& userId) const;
    std::size_t memberCount() const { return members_.size(); }

  private:
    std::unordered_map<std::string, model::MemberStanding> members_;
};

// Who may do what in one channel: the server's standings with the channel's overwrites.
class ChannelAudience {
  public:
    ChannelAudience(std::shared_ptr<const ServerPermissions> server,
                    std::vector<model::PermissionOverwrite> overwrites);

    std::int64_t bits(const std::string& userId) const;
    bool sees(const std::string& userId) const;
    const model::MemberStanding& standing(const std::string& userId) const {
        return server_->standing(userId);
    }

  private:
    std::shared_ptr<const ServerPermissions> server_;
    std::vector<model::PermissionOverwrite> overwrites_;
};

// The members' standings of each server, read from the store once and kept until membership, ownership or
// roles change there. Every message asks who may see its channel; with this, that costs one small read of
// the channel's overwrites instead of a scan of the server's members.
class PermissionCache {
  public:
    explicit PermissionCache(store::Database& database);

    std::shared_ptr<const ServerPermissions> of(const std::string& serverId);
    // Forgets the server's snapshot after a change made here; the next question reads it anew. The
    // listener hears of it, so that other nodes forget their snapshot too.
    void invalidate(const std::string& serverId);
    // Forgets the server's snapshot after a change another node made; tells no one.
    void forget(const std::string& serverId);
    // Set once before the cache is used.
    void onInvalidate(std::function<void(const std::string& serverId)> listener);

  private:
    store::Database& database_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ServerPermissions>> servers_;
    // Raised by every invalidation, so a snapshot read while one happened is not kept.
    std::uint64_t generation_ = 0;
    std::function<void(const std::string&)> listener_;
};

}  // namespace kestrun::domain
