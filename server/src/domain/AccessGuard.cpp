/*
 * Answers permission questions from two sources: channels and their overwrites are looked up
 * through ChannelRepository on each call, while a server's members and rights come from the
 * PermissionCache. The server checks build on requireMember and then test a bit or the owner flag,
 * throwing a Refusal at the first condition that fails. Channel checks look up the channel,
 * combine its overwrites with the server's cached state into a ChannelAudience, and read the
 * user's bits from that.
 */
#include "domain/AccessGuard.hpp"

#include "domain/MemberTimeout.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "store/ChannelRepository.hpp"

namespace kestrun::domain {

AccessGuard::AccessGuard(store::Database& database, PermissionCache& permissions)
    : database_(database), permissions_(permissions) {}

model::MemberStanding AccessGuard::requireMember(const std::string& serverId, const std::string& userId) {
    model::MemberStanding standing = permissions_.of(serverId)->standing(userId);
    if (!standing.member) throw Refusal(RefusalKind::NotFound, refusal_text::kServerNotFound);
    return standing;
}

model::MemberStanding AccessGuard::requireServerRight(const std::string& serverId, const std::string& userId,
                                                      std::int64_t right) {
    model::MemberStanding standing = requireMember(serverId, userId);
    // Uses the standing just returned, so membership and right are judged on the same state.
    if (!has(serverPermissions(standing), right))
        throw Refusal(RefusalKind::Forbidden, refusal_text::kNoRight);
    return standing;
}

// Tests the owner flag, not a permission bit: an administrator who does not own the server passes
// requireServerRight but is refused here.
model::MemberStanding AccessGuard::requireOwner(const std::string& serverId, const std::string& userId) {
    model::MemberStanding standing = requireMember(serverId, userId);
    if (!standing.owner) throw Refusal(RefusalKind::Forbidden, refusal_text::kNoRight);
    return standing;
}

ChannelAccess AccessGuard::requireChannelRight(const std::string& channelId, const std::string& userId,
                                               std::int64_t right) {
    auto found = store::ChannelRepository(database_).channel(channelId);
    if (!found) throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    ChannelAudience rights = audience(*found);
    std::int64_t bits = rights.bits(userId);
    // Has to come before the test of `right`, and with the same text as for a missing channel: a
    // Forbidden here would reveal a hidden channel.
    if (!has(bits, permission::SEE_CHANNELS))
        throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
    if (!has(bits, right)) throw Refusal(RefusalKind::Forbidden, refusal_text::kNoRight);
    return {std::move(*found), bits, rights.standing(userId)};
}

void AccessGuard::refuseWhileTimedOut(const std::string& serverId, const std::string& userId) {
    // The qualification is needed: inside this method the plain name finds the method itself, not
    // the free function.
    domain::refuseWhileTimedOut(database_, serverId, userId);
}

ChannelAudience AccessGuard::audience(const model::Channel& channel) {
    return audience(channel, store::ChannelRepository(database_).overwrites(channel.id));
}

ChannelAudience AccessGuard::audience(const model::Channel& channel,
                                      std::vector<model::PermissionOverwrite> overwrites) {
    return ChannelAudience(permissions_.of(channel.server_id), std::move(overwrites));
}

std::int64_t AccessGuard::channelBits(const model::Channel& channel, const std::string& userId) {
    return audience(channel).bits(userId);
}

bool AccessGuard::sees(const std::string& channelId, const std::string& userId) {
    auto found = store::ChannelRepository(database_).channel(channelId);
    // A missing channel gives false before `found` is dereferenced.
    return found && audience(*found).sees(userId);
}

std::optional<model::Channel> AccessGuard::channel(const std::string& channelId) {
    return store::ChannelRepository(database_).channel(channelId);
}

}  // namespace kestrun::domain
