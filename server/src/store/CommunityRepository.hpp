#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::store {

class Database;

// Servers and what belongs to them: roles, members, categories, channels, overwrites, bans.
// The everyone role is never stored per member: every member holds it.
class CommunityRepository {
  public:
    explicit CommunityRepository(Database& database) : database_(database) {}

    // Stores the server with its owner as first member, its everyone role and its first channels.
    void createServer(const model::Server& server, const model::Role& everyone,
                      const std::vector<model::Channel>& channels, const std::string& now);
    std::vector<model::Server> serversOf(const std::string& userId);
    std::optional<model::Server> server(const std::string& serverId);
    std::optional<model::Server> serverByInvite(const std::string& inviteCode);
    std::vector<std::string> serverIdsOf(const std::string& userId);

    // Every member's standing in the server, by user id.
    std::vector<std::pair<std::string, model::MemberStanding>> standings(const std::string& serverId);
    std::vector<model::Role> roles(const std::string& serverId);  // highest position first
    std::vector<model::Member> members(const std::string& serverId);
    std::optional<std::string> timeoutUntil(const std::string& serverId, const std::string& userId);
    bool isBanned(const std::string& serverId, const std::string& userId);
    // False when the user was a member already.
    bool addMember(const std::string& serverId, const std::string& userId, const std::string& now);
    // Makes the user the server's owner, adding them as a member first when they are none. A ban of the
    // user in that server ends.
    void transferOwnership(const std::string& serverId, const std::string& userId, const std::string& now);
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

    std::vector<model::Channel> channels(const std::string& serverId);
    std::vector<model::Category> categories(const std::string& serverId);
    std::optional<model::Channel> channel(const std::string& channelId);
    std::optional<model::Category> category(const std::string& categoryId);
    std::vector<model::PermissionOverwrite> overwrites(const std::string& channelId);
    std::map<std::string, std::vector<model::PermissionOverwrite>> overwritesOfServer(
        const std::string& serverId);
    // Stores the channel at the end of its category; returns it with its position.
    model::Channel createChannel(model::Channel channel);
    model::Category createCategory(model::Category category);
    // Removes the channel with everything it holds (messages and what hangs on them, overwrites, mutes),
    // in one transaction.
    void deleteChannel(const std::string& channelId);
    // Stores the channel's settings: name, topic, slow mode, flags and user limit.
    void updateChannelSettings(const model::Channel& channel);

    // In one transaction: each channel takes its new position and category.
    void placeChannels(const std::vector<model::ChannelPlace>& places);
    void placeCategories(const std::vector<model::CategoryPlace>& places);
    std::vector<model::Server> publicServers();
    void setPublic(const std::string& serverId, bool isPublic, const std::string& updatedAt);
    void updateServer(const std::string& serverId, const model::ServerChanges& changes,
                      const std::string& updatedAt);
    // `column` is "icon" or "banner"; the path is the stored upload's url.
    void setServerPicture(const std::string& serverId, const std::string& column, const std::string& path,
                          const std::string& updatedAt);
    // Removes the server with everything it holds, in one transaction: the foreign keys cascade to its
    // roles, members, categories, channels (and all they hold), bans, mutes and audit log.
    void deleteServer(const std::string& serverId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
