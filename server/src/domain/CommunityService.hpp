#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/Permissions.hpp"
#include "model/Community.hpp"
#include "store/CommunityRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

struct ChannelList {
    std::vector<model::Channel> channels;
    std::vector<model::Category> categories;
};

struct NewChannel {
    std::string name;
    std::string type = "text";
    std::optional<std::string> category_id;
    bool is_announcement = false;
    bool media_only = false;
};

// Servers, their channels and their members, with every right checked. A server the user is not a member
// of is reported as not found, so its existence is not revealed.
class CommunityService {
  public:
    explicit CommunityService(store::Database& database);

    std::vector<model::Server> serversOf(const std::string& userId);
    model::Server createServer(const model::User& owner, const std::string& name);
    ChannelList visibleChannels(const std::string& serverId, const std::string& userId);
    model::Channel createChannel(const std::string& serverId, const std::string& userId, NewChannel request);
    model::Category createCategory(const std::string& serverId, const std::string& userId,
                                   const std::string& name);
    std::vector<model::Member> members(const std::string& serverId, const std::string& userId);
    std::vector<model::Role> roles(const std::string& serverId, const std::string& userId);
    model::Server invitePreview(const std::string& inviteCode);
    // Makes the user a member; returns the server and whether the user was new to it.
    std::pair<model::Server, bool> join(const std::string& inviteCode, const std::string& userId);
    void leave(const std::string& serverId, const std::string& userId);
    std::vector<model::User> users();

    // Only the owner orders channels and categories. `places` are the channels of one category after a move.
    void reorderChannels(const std::string& serverId, const std::string& userId,
                         const std::vector<store::CommunityRepository::ChannelPlace>& places);
    void reorderCategories(const std::string& serverId, const std::string& userId,
                           const std::vector<std::pair<std::string, int>>& positions);
    std::vector<model::Server> publicServers();
    model::Server setVisibility(const std::string& serverId, const std::string& userId, bool isPublic);

    // The user's bits in a channel of the server (0 when not a member).
    std::int64_t channelPermissions(const model::Channel& channel, const std::string& userId);
    // The members who may see the channel.
    std::vector<std::string> viewers(const model::Channel& channel);
    std::vector<std::string> serverIdsOf(const std::string& userId);
    std::vector<std::string> memberIds(const std::string& serverId);
    std::optional<model::Channel> channel(const std::string& channelId);

    store::CommunityRepository& repository() { return community_; }

  private:
    MemberStanding requireMember(const std::string& serverId, const std::string& userId);

    store::CommunityRepository community_;
    store::UserRepository users_;
};

}  // namespace kestrun::domain
