#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "model/Community.hpp"
#include "model/User.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MembershipRepository.hpp"
#include "store/PeopleRepository.hpp"
#include "store/RoleRepository.hpp"
#include "store/ServerRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class PermissionCache;

// Servers, their channels and their members, with every right checked through the access guard. Every
// change is announced to the change sink; changes of membership also renew the server's rights snapshot.
class CommunityService {
  public:
    CommunityService(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                     ChangeSink& changes);

    std::vector<model::Server> serversOf(const std::string& userId);
    model::Server createServer(const model::User& owner, const std::string& name);
    model::ChannelList visibleChannels(const std::string& serverId, const std::string& userId);
    model::Channel createChannel(const std::string& serverId, const std::string& userId,
                                 const model::NewChannel& request);
    // Only a member with the right to manage channels deletes one, with all it holds.
    void deleteChannel(const std::string& serverId, const std::string& channelId, const std::string& userId);
    model::Category createCategory(const std::string& serverId, const std::string& userId,
                                   const std::string& name);
    // Renaming and deleting a category take the right to manage channels, as making one does. A deleted
    // category's channels stay, below all categories.
    model::Category renameCategory(const std::string& serverId, const std::string& categoryId,
                                   const std::string& userId, const std::string& name);
    void deleteCategory(const std::string& serverId, const std::string& categoryId,
                        const std::string& userId);
    std::vector<model::Member> members(const std::string& serverId, const std::string& userId);
    std::vector<model::Role> roles(const std::string& serverId, const std::string& userId);
    model::Server invitePreview(const std::string& inviteCode);
    // Makes the user a member (nothing changes for one who is already).
    model::Server join(const std::string& inviteCode, const std::string& userId);
    void leave(const std::string& serverId, const std::string& userId);
    // Every user, as `viewerId` sees them: those who hide their presence read as offline.
    std::vector<model::User> users(const std::string& viewerId);

    // Only the owner orders channels and categories. `places` are the channels of one category after a move.
    void reorderChannels(const std::string& serverId, const std::string& userId,
                         const std::vector<model::ChannelPlace>& places);
    void reorderCategories(const std::string& serverId, const std::string& userId,
                           const std::vector<model::CategoryPlace>& places);
    std::vector<model::Server> publicServers();
    model::Server setVisibility(const std::string& serverId, const std::string& userId, bool isPublic);

    std::vector<std::string> serverIdsOf(const std::string& userId);

  private:
    AccessGuard& access_;
    PermissionCache& permissions_;
    ChangeSink& changes_;
    store::ServerRepository servers_;
    store::MembershipRepository memberships_;
    store::ChannelRepository channels_;
    store::RoleRepository roles_;
    store::UserRepository users_;
    store::PeopleRepository people_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
