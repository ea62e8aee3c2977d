#pragma once

#include <optional>
#include <string>

#include "domain/AuditTrail.hpp"
#include "media/UploadStore.hpp"
#include "model/Community.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MembershipRepository.hpp"
#include "store/PeopleRepository.hpp"
#include "store/ServerArtRepository.hpp"
#include "store/ServerRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class PermissionCache;

constexpr std::size_t kMaxServerDescriptionLength = 1000;
// A server's icon or banner: a picture of at most 8 MiB.
constexpr std::uint64_t kMaxServerPictureBytes = 8 * 1024 * 1024;

// The banner heights the channel list knows: 0 hides the banner.
bool validBannerHeight(std::int64_t height);

// What an owner sends for the overview, checked: a name as for a new server, a description of at most 1000
// characters, a known banner height. Fields left out keep the server's values.
model::ServerChanges serverChanges(const model::Server& current, const std::optional<std::string>& name,
                                   const std::optional<std::string>& description,
                                   const std::optional<std::int64_t>& bannerHeight);

// A server's own settings, its pictures and its end. Only the owner does any of this: no right a role can
// grant covers the server itself.
class ServerAdmin {
  public:
    enum class Picture { Icon, Banner };

    ServerAdmin(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                ChangeSink& changes, const media::UploadStore& uploads);

    model::Server update(const std::string& serverId, const std::string& userId,
                         const std::optional<std::string>& name,
                         const std::optional<std::string>& description,
                         const std::optional<std::int64_t>& bannerHeight);
    // Gives the server a new invite code: links with the old one lead nowhere from now on.
    model::Server renewInvite(const std::string& serverId, const std::string& userId);
    // Refuses anyone but the owner; asked before an upload's bytes are kept.
    void requireOwner(const std::string& serverId, const std::string& userId);
    // `path` is a stored upload's url whose bytes showed a picture.
    model::Server setPicture(const std::string& serverId, const std::string& userId, Picture picture,
                             const std::string& path);
    // Removes the server with everything it holds; its members are told and leave its voice channels. Its
    // pictures, emojis and stickers leave the store unless another record names the same picture.
    void remove(const std::string& serverId, const std::string& userId);

  private:
    AccessGuard& access_;
    PermissionCache& permissions_;
    ChangeSink& changes_;
    const media::UploadStore& uploads_;
    store::ServerRepository servers_;
    store::MembershipRepository memberships_;
    store::ChannelRepository channels_;
    store::ServerArtRepository art_;
    store::PeopleRepository people_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
