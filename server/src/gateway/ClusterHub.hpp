#pragma once

#include <boost/json/object.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "gateway/ClusterBus.hpp"
#include "gateway/Hub.hpp"
#include "gateway/VoicePresence.hpp"

namespace kestrun::gateway {

using ClusterClock = std::chrono::steady_clock;

// What differs between the sessions a node heard of from another node and those that node keeps in Redis.
// `heard` names each known session with the time it was heard of, `removed` each session heard to end with
// the time; a read that started at `readStart` may miss what changed after it, so those are left alone.
struct SessionDiff {
    std::vector<std::string> gone;     // heard of, no longer kept
    std::vector<std::string> missing;  // kept, not heard of
};
SessionDiff diffSessions(const std::map<std::string, ClusterClock::time_point>& heard,
                         const std::set<std::string>& kept,
                         const std::map<std::string, ClusterClock::time_point>& removed,
                         ClusterClock::time_point readStart);

// A hub on one node of a cluster. Every change of who is online, and every delivery, is applied here and
// published on the bus; the other nodes apply it to their hubs, which hold this node's sessions without a
// connection. So each hub knows the whole cluster's presence, and each node sends a frame only to its own
// connections. A frame is serialised once where the event happens and travels as that text.
//
// A message is one JSON line naming the operation, then for a delivery the frame's text.
class ClusterHub : public Hub {
  public:
    ClusterHub(std::string nodeId, ClusterBus& bus);
    ~ClusterHub() override;

    // The voice seats, which are shared like sessions; set once before the hub is used.
    void mirrorSeats(VoicePresence& voice);

    const std::string& nodeId() const { return nodeId_; }

    // A word for the other nodes beside the hub's own operations, e.g. "this session was signed out, forget
    // it": `announce` reaches the handler each other node registered for the topic with `onNotice`. Handlers
    // are registered before the bus starts and run on the bus's thread; they must be quick.
    void announce(const std::string& topic, const std::string& text);
    void onNotice(const std::string& topic, std::function<void(const std::string& text)> handler);

    // Applies a message another node published; messages of this node are ignored.
    void receive(const std::string& message);
    // Forgets the other nodes' sessions without a word, before they are read again from what those nodes
    // keep: after the bus was away, messages may have been missed.
    void forgetOtherNodes();
    // Keeps this node's sessions and voice seats as they stand now for nodes that start later.
    void keepState();
    // The node is gone: its sessions end here as if their clients had closed them, and the other nodes
    // hear of it as from this node. Exactly one surviving node does this for a lost node.
    void takeOverEndOf(const std::string& lostNodeId);
    // Brings what this node knows of another node's sessions in line with what that node keeps (key to
    // kept message, as `keepState` writes them) as read from `readStart` on; an empty `kept` of a node that
    // is gone ends them all. Local clients hear user_online/user_offline for what changes.
    void reconcile(const std::string& nodeId, const std::map<std::string, std::string>& kept,
                   ClusterClock::time_point readStart);
    // The other nodes this hub holds sessions of.
    std::set<std::string> remoteNodes() const;
    // Tells the other nodes of every session and seat of this node again, after the bus was away. When
    // this node was taken for lost meanwhile, its users went offline for everyone: they come online again.
    void reannounce(bool wasTakenForLost);

    bool add(Key session, std::shared_ptr<http::SocketConnection> connection, const std::string& userId,
             const std::vector<std::string>& serverIds, std::string presenceJson, bool hidden = false,
             const std::vector<std::string>& friendIds = {},
             const std::vector<std::string>& partnerIds = {}) override;
    std::optional<std::vector<std::string>> remove(Key session, bool* hidden = nullptr) override;
    bool setFriends(const std::string& userId, const std::string& otherId, bool friends) override;
    void setPartners(const std::string& userId, const std::string& otherId, bool partners) override;
    void setPresence(const std::string& userId, std::string presenceJson) override;
    bool setHidden(const std::string& userId, bool hidden) override;
    void userJoinedServer(const std::string& userId, const std::string& serverId) override;
    void userLeftServer(const std::string& userId, const std::string& serverId) override;
    void usersLostChannel(const std::vector<std::string>& userIds, const std::string& channelId) override;

    void toUsers(const std::vector<std::string>& userIds, const Frame& frame) override;
    void toUsersElsewhere(const std::vector<std::string>& userIds, const std::string& channelId,
                          const Frame& frame) override;
    void toFollowers(const std::string& channelId, const Frame& frame,
                     const std::string& exceptUserId = "") override;
    void toFollowersAnd(const std::string& channelId, const std::vector<std::string>& userIds,
                        const Frame& frame) override;
    void toServer(const std::string& serverId, const Frame& frame,
                  const std::string& exceptUserId = "") override;
    // The admitted members are picked here, where the predicate is, and delivered to by name.
    void toServerWhere(const std::string& serverId, const Frame& frame,
                       const std::function<bool(const std::string& userId)>& admit) override;
    void toServers(const std::vector<std::string>& serverIds, const Frame& frame) override;
    void toPresenceWatchers(const std::string& userId, const Frame& frame) override;
    void toServersAnd(const std::vector<std::string>& serverIds, const std::vector<std::string>& others,
                      const std::string& exceptUserId, const Frame& frame) override;

  private:
    struct RemoteSession {
        std::string node_id;
        std::string user_id;
        ClusterClock::time_point heard;
    };

    std::string sessionName(Key session) const;  // the session's name across the cluster
    void publish(boost::json::object operation, const Frame& frame = nullptr);
    void apply(const boost::json::object& operation, const std::string& frameText);
    // With `announce`, this node's clients hear when the user comes online or goes offline with it.
    void addRemote(const boost::json::object& operation, bool announce = false);
    void removeRemote(const std::string& name, bool announce = false);
    std::vector<std::pair<Key, std::string>> sessionsOfNode(const std::string& nodeId) const;
    boost::json::object addOperation(const SessionRecord& record) const;

    std::string nodeId_;
    ClusterBus& bus_;
    VoicePresence* voice_ = nullptr;
    mutable std::mutex remoteMutex_;
    std::map<std::string, std::unique_ptr<RemoteSession>> remote_;  // by session name
    std::map<Key, std::string> remoteNames_;
    std::map<std::string, ClusterClock::time_point> removed_;  // recently ended remote sessions
    std::map<std::string, std::function<void(const std::string&)>> noticeHandlers_;
    // Held while a session of this node is forgotten and while the kept state is written, so that a
    // session that has ended is never kept again.
    std::mutex keepMutex_;
};

}  // namespace kestrun::gateway
