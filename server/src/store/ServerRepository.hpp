#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Community.hpp"

namespace kestrun::store {

class Database;

// Servers: their settings, pictures, visibility and owner.
class ServerRepository {
  public:
    explicit ServerRepository(Database& database) : database_(database) {}

    // Stores the server with its owner as first member, its everyone role and its first channels.
    void createServer(const model::Server& server, const model::Role& everyone,
                      const std::vector<model::Channel>& channels, const std::string& now);
    std::vector<model::Server> serversOf(const std::string& userId);
    std::optional<model::Server> server(const std::string& serverId);
    std::optional<model::Server> serverByInvite(const std::string& inviteCode);
    std::vector<model::Server> publicServers();
    void setPublic(const std::string& serverId, bool isPublic, const std::string& updatedAt);
    void updateServer(const std::string& serverId, const model::ServerChanges& changes,
                      const std::string& updatedAt);
    // The old code stops leading to the server at once.
    void setInviteCode(const std::string& serverId, const std::string& inviteCode,
                       const std::string& updatedAt);
    // `column` is "icon" or "banner"; the path is the stored upload's url.
    void setServerPicture(const std::string& serverId, const std::string& column, const std::string& path,
                          const std::string& updatedAt);
    // Removes the server with everything it holds, in one transaction: the foreign keys cascade to its
    // roles, members, categories, channels (and all they hold), bans, mutes and audit log.
    void deleteServer(const std::string& serverId);
    // Makes the user the server's owner, adding them as a member first when they are none. A ban of the
    // user in that server ends.
    void transferOwnership(const std::string& serverId, const std::string& userId, const std::string& now);

  private:
    Database& database_;
};

}  // namespace kestrun::store
