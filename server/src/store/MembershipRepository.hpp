#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {

class Database;

// Who belongs to a server and how: members with their nicknames and timeouts, their standing (owner and
// roles), and bans. The everyone role is never stored per member: every member holds it.
class MembershipRepository {
  public:
    explicit MembershipRepository(Database& database) : database_(database) {}

    std::vector<std::string> serverIdsOf(const std::string& userId);
    // Every member's standing in the server, by user id.
    std::vector<std::pair<std::string, model::MemberStanding>> standings(const std::string& serverId);
    std::vector<model::Member> members(const std::string& serverId);
    std::optional<std::string> timeoutUntil(const std::string& serverId, const std::string& userId);
    bool isBanned(const std::string& serverId, const std::string& userId);
    // False when the user was a member already.
    bool addMember(const std::string& serverId, const std::string& userId, const std::string& now);
    void removeMember(const std::string& serverId, const std::string& userId);
    // Records the ban (a second ban replaces the reason) and ends the membership, in one transaction.
    // Returns whether the user was a member.
    bool ban(const std::string& serverId, const std::string& userId, const std::string& banId,
             const std::string& reason, const std::string& now);
    // Sets or (nullopt) clears the nickname together with its look-alike skeleton.
    void setNickname(const std::string& serverId, const std::string& userId,
                     const std::optional<std::string>& nickname, const std::optional<std::string>& skeleton);
    // Sets or (nullopt) clears the member's timeout; false when the user is no member.
    bool setTimeout(const std::string& serverId, const std::string& userId,
                    const std::optional<std::string>& until);
    std::vector<model::Ban> bans(const std::string& serverId);  // by username
    // False when the user was not banned.
    bool unban(const std::string& serverId, const std::string& userId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
