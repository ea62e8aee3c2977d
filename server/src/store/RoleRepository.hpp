#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Community.hpp"

namespace kestrun::store {

class Database;

// A server's roles, who holds them, and the roles' overwrites in channels. The everyone role sits at
// position 0 and is never stored per member.
class RoleRepository {
  public:
    explicit RoleRepository(Database& database) : database_(database) {}

    std::vector<model::Role> roles(const std::string& serverId);  // highest position first
    std::optional<model::Role> role(const std::string& roleId);
    // Stores the role at position 1, directly above the everyone role, and moves every other role up by
    // one, in one transaction. Returns the stored role.
    model::Role createAboveEveryone(model::Role role);
    // Stores name, colour, bits, hoist, mentionable and icon; the position stays.
    void update(const model::Role& role);
    // Removes the role; who held it and its overwrites go with it.
    void remove(const std::string& roleId);
    // In one transaction: each role takes its new position.
    void place(const std::vector<std::pair<std::string, int>>& positions);

    // The member's roles without the everyone role, highest first.
    std::vector<model::Role> memberRoles(const std::string& serverId, const std::string& userId);
    // False when the member held the role already.
    bool give(const std::string& serverId, const std::string& userId, const std::string& roleId);
    // False when the member did not hold the role.
    bool take(const std::string& serverId, const std::string& userId, const std::string& roleId);

    // Stores the role's overwrite in the channel; allow 0 and deny 0 remove it.
    void setOverwrite(const std::string& channelId, const model::PermissionOverwrite& overwrite);

  private:
    Database& database_;
};

}  // namespace kestrun::store
