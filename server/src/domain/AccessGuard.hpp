#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {
class Database;
}  // namespace kestrun::store

namespace kestrun::domain {

class ChannelAudience;
class PermissionCache;

// A channel together with the asking user's bits in it.
struct ChannelAccess {
    model::Channel channel;
    std::int64_t bits = 0;
    model::MemberStanding standing;
};

// The one place a service asks whether a user may act. One policy throughout: what the user may not see
// (a server they are no member of, a channel hidden from them) is reported as not found, so its existence
// is not revealed; what they see but may not do is forbidden.
class AccessGuard {
  public:
    AccessGuard(store::Database& database, PermissionCache& permissions);

    model::MemberStanding requireMember(const std::string& serverId, const std::string& userId);
    // The owner and administrators hold every right.
    model::MemberStanding requireServerRight(const std::string& serverId, const std::string& userId,
                                             std::int64_t right);
    model::MemberStanding requireOwner(const std::string& serverId, const std::string& userId);
    // Refuses a channel that does not exist or that the user may not see, then one where the user lacks
    // `right`.
    ChannelAccess requireChannelRight(const std::string& channelId, const std::string& userId,
                                      std::int64_t right);
    // Refuses (Refusal::timedOut) a member whose timeout in the server has not ended yet.
    void refuseWhileTimedOut(const std::string& serverId, const std::string& userId);
    // Who may do what in the channel.
    ChannelAudience audience(const model::Channel& channel);
    // The same under the given overwrites (those of a channel that is gone).
    ChannelAudience audience(const model::Channel& channel,
                             std::vector<model::PermissionOverwrite> overwrites);
    // The user's bits in the channel (0 when not a member).
    std::int64_t channelBits(const model::Channel& channel, const std::string& userId);
    bool sees(const std::string& channelId, const std::string& userId);
    std::optional<model::Channel> channel(const std::string& channelId);

  private:
    store::Database& database_;
    PermissionCache& permissions_;
};

}  // namespace kestrun::domain
