#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/WebSocket.hpp"

namespace kestrun::gateway {

using Frame = std::shared_ptr<const std::string>;

// Who is connected and what each connection follows, indexed by user, channel and server. Every event is
// serialised once by the caller; the hub only picks the connections and queues the same buffer to each.
// Connections are collected under the lock and written to after it is released. In a cluster the hub also
// holds the other nodes' sessions without a connection (see ClusterHub), so what it answers about who is
// online holds for the whole cluster while it delivers only to its own connections.
class Hub {
  public:
    using Key = const void*;  // one entry per gateway session

    virtual ~Hub() = default;

    // Registers an authenticated session; returns true when it is the user's first. A `hidden` user shows as
    // offline to everyone else. A user's presence is seen by their server mates, their friends and their
    // conversation partners.
    virtual bool add(Key session, std::shared_ptr<http::SocketConnection> connection,
                     const std::string& userId, const std::vector<std::string>& serverIds,
                     std::string presenceJson, bool hidden = false,
                     const std::vector<std::string>& friendIds = {},
                     const std::vector<std::string>& partnerIds = {});
    // Forgets a session. When it was the user's last, returns the online users who saw the user's presence;
    // `hidden` then tells whether they saw the user as offline anyway.
    virtual std::optional<std::vector<std::string>> remove(Key session, bool* hidden = nullptr);
    // Two users became friends, or stopped being friends. Answers whether they still see each other's
    // presence through a shared server or a conversation.
    virtual bool setFriends(const std::string& userId, const std::string& otherId, bool friends);
    // Two users wrote each other directly, or one of them blocked the other.
    virtual void setPartners(const std::string& userId, const std::string& otherId, bool partners);
    // Whether both are online and see each other's presence.
    bool see(const std::string& userId, const std::string& otherId) const;
    // The user's presence record (as JSON text) while the user is online and not hidden.
    std::optional<std::string> visiblePresence(const std::string& userId) const;
    // The user's presence record (as JSON text) changed.
    virtual void setPresence(const std::string& userId, std::string presenceJson);
    // The user hides their presence from others or shows it again; returns whether the user is online.
    virtual bool setHidden(const std::string& userId, bool hidden);
    // The session now follows this channel of this server; empty ids: it follows no channel.
    void follow(Key session, const std::string& channelId, const std::string& serverId);
    virtual void userJoinedServer(const std::string& userId, const std::string& serverId);
    virtual void userLeftServer(const std::string& userId, const std::string& serverId);
    // The users may no longer see the channel: their connections stop following it.
    virtual void usersLostChannel(const std::vector<std::string>& userIds, const std::string& channelId);

    virtual void toUsers(const std::vector<std::string>& userIds, const Frame& frame);
    // Sessions of these users that do not follow the channel.
    virtual void toUsersElsewhere(const std::vector<std::string>& userIds, const std::string& channelId,
                                  const Frame& frame);
    // Sessions following the channel, without those of `exceptUserId`.
    virtual void toFollowers(const std::string& channelId, const Frame& frame,
                             const std::string& exceptUserId = "");
    // Sessions following the channel and those of these users, each session once.
    virtual void toFollowersAnd(const std::string& channelId, const std::vector<std::string>& userIds,
                                const Frame& frame);
    // Sessions of the server's members, without those of `exceptUserId`.
    virtual void toServer(const std::string& serverId, const Frame& frame,
                          const std::string& exceptUserId = "");
    // Sessions of the server's members whom `admit` lets in. `admit` runs under the hub's lock: it must be
    // quick and must not call the hub.
    virtual void toServerWhere(const std::string& serverId, const Frame& frame,
                               const std::function<bool(const std::string& userId)>& admit);
    // Sessions of the members of any of these servers, each session once.
    virtual void toServers(const std::vector<std::string>& serverIds, const Frame& frame);
    // Sessions of everyone who sees the user's presence: server mates and friends, the user's own left out.
    virtual void toPresenceWatchers(const std::string& userId, const Frame& frame);
    // Sessions of the members of these servers and of `others`, each session once, without those of
    // `exceptUserId`.
    virtual void toServersAnd(const std::vector<std::string>& serverIds,
                              const std::vector<std::string>& others, const std::string& exceptUserId,
                              const Frame& frame);

    // The server's members who have a connection now.
    std::vector<std::string> onlineMembers(const std::string& serverId) const;
    // The presence records (as JSON text) of the online users sharing a server with the user or befriended
    // with them, the user included; those who hide their presence are left out for others.
    std::vector<std::string> onlineAround(const std::string& userId);
    // The online users who see this user's presence, the user left out.
    std::vector<std::string> presenceWatchers(const std::string& userId) const;
    // Sessions with a connection on this node.
    std::size_t sessionCount() const;
    // The user's sessions on this node and, in a cluster, on the others.
    std::size_t sessionsOf(const std::string& userId) const;

    // What a session of this node was registered with, as it stands now.
    struct SessionRecord {
        Key key;
        std::string user_id;
        std::vector<std::string> server_ids;
        std::vector<std::string> friend_ids;
        std::string presence_json;
        bool hidden = false;
        std::vector<std::string> partner_ids;
    };
    std::vector<SessionRecord> connectedSessions() const;

  private:
    struct Entry {
        std::shared_ptr<http::SocketConnection> connection;
        std::string userId;
        std::string channelId;
        std::string channelServerId;
    };
    void unfollow(Key session, Entry& entry);
    struct UserState {
        std::set<Key> sessions;
        std::set<std::string> servers;
        std::set<std::string> friends;
        std::set<std::string> partners;
        std::string presenceJson;
        bool hidden = false;
    };
    static void deliver(const std::vector<std::shared_ptr<http::SocketConnection>>& connections,
                        const Frame& frame);
    // The online users of these servers, each once.
    std::set<std::string> onlineIn(const std::set<std::string>& serverIds) const;
    // The online users who see this online user's presence, the user left out.
    std::set<std::string> watchersOf(const std::string& userId, const UserState& user) const;
    void collectUser(const std::string& userId,
                     std::vector<std::shared_ptr<http::SocketConnection>>& out) const;

    mutable std::mutex mutex_;
    std::unordered_map<Key, Entry> sessions_;
    std::unordered_map<std::string, UserState> users_;
    std::unordered_map<std::string, std::set<Key>> followers_;
    std::unordered_map<std::string, std::set<std::string>> serverUsers_;  // online users by server
};

}  // namespace kestrun::gateway
