/*
 * Extends the in-process hub over a cluster by mirroring the other nodes' sessions and passing on
 * each state change and frame. Public operations act on the base Hub and publish a JSON message on
 * the bus; receive parses such messages from other nodes, and apply replays them on the base Hub
 * alone, so nothing is published a second time. Sessions of other nodes sit in the Hub under a
 * stand-alone key without a connection. Kept messages let reconcile repair what a node missed, and
 * reannounce restores a node the others had given up. mirrorSeats must run before takeOverEndOf,
 * which uses the voice state unconditionally.
 */
#include "gateway/ClusterHub.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdint>

#include "gateway/FrameJson.hpp"
#include "gateway/SignOff.hpp"

namespace kestrun::gateway {
namespace {

boost::json::array textArray(const std::vector<std::string>& items) {
    boost::json::array array;
    for (const auto& item : items) array.emplace_back(item);
    return array;
}

// Throws if the field is missing, is not an array or holds something other than strings. receive
// and reconcile catch that, so a malformed message is logged and dropped.
std::vector<std::string> textsOf(const boost::json::object& operation, const char* field) {
    std::vector<std::string> items;
    for (const auto& item : operation.at(field).as_array()) items.emplace_back(item.as_string());
    return items;
}

std::string textOf(const boost::json::object& operation, const char* field) {
    return std::string(operation.at(field).as_string());
}

// Without a seat the server and channel fields are left out, and apply reads the missing "channel"
// as the user having left voice.
boost::json::object seatOperation(const std::string& userId, const std::optional<VoicePresence::Seat>& seat) {
    boost::json::object operation{{"op", "seat"}, {"user", userId}};
    if (seat) {
        operation["server"] = seat->server_id;
        operation["channel"] = seat->channel_id;
    }
    return operation;
}

// Set while this thread ends the sessions of a lost node: the seats freed then are that node's users', and a
// node that was only cut off keeps them when it hears of it.
thread_local const std::string* endingNode = nullptr;

Frame voiceJoinFrame(const VoicePresence::Seat& seat) {
    return frameOf({{"type", "voice_state_update"},
                    {"userId", seat.user_id},
                    {"channelId", seat.channel_id},
                    {"action", "join"}});
}

}  // namespace

ClusterHub::ClusterHub(std::string nodeId, ClusterBus& bus) : nodeId_(std::move(nodeId)), bus_(bus) {}

ClusterHub::~ClusterHub() = default;

void ClusterHub::mirrorSeats(VoicePresence& voice) {
    voice_ = &voice;
    // The callback captures this hub, so the voice state must not report seat changes after the
    // hub is gone.
    voice_->onSeatChange([this](const std::string& userId, const std::optional<VoicePresence::Seat>& seat) {
        boost::json::object operation = seatOperation(userId, seat);
        // Names the node whose sessions are being ended, so that apply on that very node skips the
        // operation and leaves its users seated.
        if (endingNode != nullptr) operation["ended_node"] = *endingNode;
        publish(std::move(operation));
    });
}

// Gives the name a session has across the cluster. A mirrored session keeps the name its own node
// gave it; a local one is named from the node id and its key's address, so key 0x10 on node "a"
// becomes "a/16".
std::string ClusterHub::sessionName(Key session) const {
    {
        // The lock covers just the lookup in the map; naming a local session needs no shared
        // state.
        std::lock_guard lock(remoteMutex_);
        if (auto remote = remoteNames_.find(session); remote != remoteNames_.end()) return remote->second;
    }
    return nodeId_ + "/" + std::to_string(reinterpret_cast<std::uintptr_t>(session));
}

// Builds the wire form: one line of JSON, a newline, then the frame's text if there is one. The
// serializer escapes newlines inside strings, so the first newline always ends the header,
// whatever the frame contains.
void ClusterHub::publish(boost::json::object operation, const Frame& frame) {
    operation["from"] = nodeId_;
    std::string message = boost::json::serialize(operation);
    message += '\n';
    if (frame) message += *frame;
    bus_.publish(std::move(message));
}

// Describes a session completely enough for another node to mirror it. It sets "from" itself
// because the same object is also kept on the bus without passing through publish, and reconcile
// checks that field.
boost::json::object ClusterHub::addOperation(const SessionRecord& record) const {
    return {{"op", "add"},
            {"from", nodeId_},
            {"session", sessionName(record.key)},
            {"user", record.user_id},
            {"servers", textArray(record.server_ids)},
            {"friends", textArray(record.friend_ids)},
            {"partners", textArray(record.partner_ids)},
            {"presence", record.presence_json},
            {"hidden", record.hidden}};
}

bool ClusterHub::add(Key session, std::shared_ptr<http::SocketConnection> connection,
                     const std::string& userId, const std::vector<std::string>& serverIds,
                     std::string presenceJson, bool hidden, const std::vector<std::string>& friendIds,
                     const std::vector<std::string>& partnerIds) {
    // Copied before the base call, which moves presenceJson away.
    SessionRecord record{session, userId, serverIds, friendIds, presenceJson, hidden, partnerIds};
    bool first = Hub::add(session, std::move(connection), userId, serverIds, std::move(presenceJson), hidden,
                          friendIds, partnerIds);
    boost::json::object operation = addOperation(record);
    // Kept under the session's name, so a node that starts later or missed the published message
    // can still find the session.
    bus_.keep(sessionName(session), boost::json::serialize(operation) + "\n");
    publish(std::move(operation));
    return first;
}

std::optional<std::vector<std::string>> ClusterHub::remove(Key session, bool* hidden) {
    // The name must be read first: removeRemote erases the entry that ties a mirrored key to its
    // name.
    std::string name = sessionName(session);
    std::optional<std::vector<std::string>> watchers;
    {
        // Shared with keepState. Without it, keepState could list the session, lose the race to
        // this removal, and then store the session again after its kept message was cleared.
        std::lock_guard lock(keepMutex_);
        watchers = Hub::remove(session, hidden);
        bus_.keep(name, "");
    }
    // For a session of another node this drops the mirror entry as well. The name of a local
    // session is not in remote_, so the call does nothing.
    removeRemote(name);
    // Sent by name, as a key is an address that means something on this node only. When this node
    // ends a lost node's session, the others drop their mirrors of it by the same name.
    publish({{"op", "remove"}, {"session", name}});
    return watchers;
}

bool ClusterHub::setFriends(const std::string& userId, const std::string& otherId, bool friends) {
    publish({{"op", "friends"}, {"user", userId}, {"other", otherId}, {"friends", friends}});
    return Hub::setFriends(userId, otherId, friends);
}

void ClusterHub::setPartners(const std::string& userId, const std::string& otherId, bool partners) {
    publish({{"op", "partners"}, {"user", userId}, {"other", otherId}, {"partners", partners}});
    Hub::setPartners(userId, otherId, partners);
}

void ClusterHub::setPresence(const std::string& userId, std::string presenceJson) {
    // Published before the base call because that call moves the text away.
    publish({{"op", "presence"}, {"user", userId}, {"presence", presenceJson}});
    Hub::setPresence(userId, std::move(presenceJson));
}

bool ClusterHub::setHidden(const std::string& userId, bool hidden) {
    publish({{"op", "hidden"}, {"user", userId}, {"hidden", hidden}});
    return Hub::setHidden(userId, hidden);
}

void ClusterHub::userJoinedServer(const std::string& userId, const std::string& serverId) {
    publish({{"op", "joined"}, {"user", userId}, {"server", serverId}});
    Hub::userJoinedServer(userId, serverId);
}

void ClusterHub::userLeftServer(const std::string& userId, const std::string& serverId) {
    publish({{"op", "left"}, {"user", userId}, {"server", serverId}});
    Hub::userLeftServer(userId, serverId);
}

void ClusterHub::usersLostChannel(const std::vector<std::string>& userIds, const std::string& channelId) {
    publish({{"op", "lost"}, {"users", textArray(userIds)}, {"channel", channelId}});
    Hub::usersLostChannel(userIds, channelId);
}

void ClusterHub::toUsers(const std::vector<std::string>& userIds, const Frame& frame) {
    // An empty list would reach nobody, so the bus is spared a message; toServerWhere relies on
    // this when no member is admitted.
    if (userIds.empty()) return;
    Hub::toUsers(userIds, frame);
    publish({{"op", "users"}, {"users", textArray(userIds)}}, frame);
}

void ClusterHub::toUsersElsewhere(const std::vector<std::string>& userIds, const std::string& channelId,
                                  const Frame& frame) {
    // The channel a session follows is not part of any operation sent between nodes. Each node
    // therefore gets the channel id and makes the choice among its own sessions.
    Hub::toUsersElsewhere(userIds, channelId, frame);
    publish({{"op", "elsewhere"}, {"users", textArray(userIds)}, {"channel", channelId}}, frame);
}

void ClusterHub::toFollowers(const std::string& channelId, const Frame& frame,
                             const std::string& exceptUserId) {
    Hub::toFollowers(channelId, frame, exceptUserId);
    publish({{"op", "followers"}, {"channel", channelId}, {"except", exceptUserId}}, frame);
}

void ClusterHub::toFollowersAnd(const std::string& channelId, const std::vector<std::string>& userIds,
                                const Frame& frame) {
    Hub::toFollowersAnd(channelId, userIds, frame);
    publish({{"op", "followers_and"}, {"channel", channelId}, {"users", textArray(userIds)}}, frame);
}

void ClusterHub::toServer(const std::string& serverId, const Frame& frame, const std::string& exceptUserId) {
    Hub::toServer(serverId, frame, exceptUserId);
    publish({{"op", "server"}, {"server", serverId}, {"except", exceptUserId}}, frame);
}

// The predicate cannot travel in a message, so it is asked here, once per online member. The
// others receive the resulting user ids: if it admits two of three members, the "users" operation
// names those two.
void ClusterHub::toServerWhere(const std::string& serverId, const Frame& frame,
                               const std::function<bool(const std::string& userId)>& admit) {
    std::vector<std::string> admitted;
    for (const auto& userId : onlineMembers(serverId)) {
        if (admit(userId)) admitted.push_back(userId);
    }
    toUsers(admitted, frame);
}

void ClusterHub::toServers(const std::vector<std::string>& serverIds, const Frame& frame) {
    Hub::toServers(serverIds, frame);
    publish({{"op", "servers"}, {"servers", textArray(serverIds)}}, frame);
}

// Each node picks the watchers among its own sessions when the frame arrives, after the sessions it heard
// of before: a watcher who signs in on another node while the user does sees the user either in its list
// of who is online or in this frame.
void ClusterHub::toPresenceWatchers(const std::string& userId, const Frame& frame) {
    Hub::toPresenceWatchers(userId, frame);
    publish({{"op", "watchers"}, {"user", userId}}, frame);
}

void ClusterHub::toServersAnd(const std::vector<std::string>& serverIds,
                              const std::vector<std::string>& others, const std::string& exceptUserId,
                              const Frame& frame) {
    Hub::toServersAnd(serverIds, others, exceptUserId, frame);
    publish({{"op", "servers_and"},
             {"servers", textArray(serverIds)},
             {"others", textArray(others)},
             {"except", exceptUserId}},
            frame);
}

// Reaches the other nodes only. The handler registered on this node is not called, so a caller
// that needs the effect here must bring it about itself.
void ClusterHub::announce(const std::string& topic, const std::string& text) {
    publish({{"op", "notice"}, {"topic", topic}, {"text", text}});
}

void ClusterHub::onNotice(const std::string& topic, std::function<void(const std::string& text)> handler) {
    // One handler per topic; registering again replaces the earlier one. The map has no lock here
    // or in apply, so register before messages start to arrive.
    noticeHandlers_[topic] = std::move(handler);
}

void ClusterHub::receive(const std::string& message) {
    auto lineEnd = message.find('\n');
    // A message without a newline is all header and has an empty frame. The view points into
    // message, which outlives its use here.
    std::string_view header(message.data(), lineEnd == std::string::npos ? message.size() : lineEnd);
    std::string frameText = lineEnd == std::string::npos ? "" : message.substr(lineEnd + 1);
    try {
        boost::json::value parsed = boost::json::parse(header);
        const boost::json::object& operation = parsed.as_object();
        // This node has already acted on what it published itself, so applying it again would
        // deliver frames twice.
        if (textOf(operation, "from") == nodeId_) return;
        apply(operation, frameText);
    } catch (const std::exception& error) {
        spdlog::error("a message from another node could not be applied: {}", error.what());
    }
}

// Every call goes to Hub:: by name. The overriding versions would publish the operation again, and
// the nodes would pass it back and forth without end.
void ClusterHub::apply(const boost::json::object& operation, const std::string& frameText) {
    const std::string op = textOf(operation, "op");
    if (op == "add") return addRemote(operation);
    if (op == "remove") return removeRemote(textOf(operation, "session"));
    if (op == "seat") {
        // Another node took this one for lost and freed its users' seats. This node is evidently
        // still running, so it keeps them.
        if (operation.contains("ended_node") && textOf(operation, "ended_node") == nodeId_) return;
        std::string userId = textOf(operation, "user");
        std::optional<VoicePresence::Seat> seat;
        if (operation.contains("channel"))
            seat = VoicePresence::Seat{userId, textOf(operation, "server"), textOf(operation, "channel")};
        if (voice_ != nullptr) voice_->mirror(userId, seat);
        return;
    }
    if (op == "seats") {
        // Each entry is a complete seat operation with its own "op", so it goes through the branch
        // above. The entries need no "from", which receive has checked on the enclosing message.
        for (const auto& seat : operation.at("seats").as_array()) apply(seat.as_object(), "");
        return;
    }
    if (op == "notice") {
        auto handler = noticeHandlers_.find(textOf(operation, "topic"));
        // A topic nobody registered for is ignored without a log line.
        if (handler != noticeHandlers_.end()) handler->second(textOf(operation, "text"));
        return;
    }
    if (op == "friends") {
        Hub::setFriends(textOf(operation, "user"), textOf(operation, "other"),
                        operation.at("friends").as_bool());
        return;
    }
    if (op == "partners") {
        Hub::setPartners(textOf(operation, "user"), textOf(operation, "other"),
                         operation.at("partners").as_bool());
        return;
    }
    if (op == "presence") return Hub::setPresence(textOf(operation, "user"), textOf(operation, "presence"));
    if (op == "hidden") {
        Hub::setHidden(textOf(operation, "user"), operation.at("hidden").as_bool());
        return;
    }
    if (op == "joined") return Hub::userJoinedServer(textOf(operation, "user"), textOf(operation, "server"));
    if (op == "left") return Hub::userLeftServer(textOf(operation, "user"), textOf(operation, "server"));
    if (op == "lost") return Hub::usersLostChannel(textsOf(operation, "users"), textOf(operation, "channel"));

    // A delivery: the frame's one buffer on this node.
    Frame frame = std::make_shared<const std::string>(frameText);
    if (op == "users") return Hub::toUsers(textsOf(operation, "users"), frame);
    if (op == "elsewhere")
        return Hub::toUsersElsewhere(textsOf(operation, "users"), textOf(operation, "channel"), frame);
    if (op == "followers")
        return Hub::toFollowers(textOf(operation, "channel"), frame, textOf(operation, "except"));
    if (op == "followers_and")
        return Hub::toFollowersAnd(textOf(operation, "channel"), textsOf(operation, "users"), frame);
    if (op == "server") return Hub::toServer(textOf(operation, "server"), frame, textOf(operation, "except"));
    if (op == "servers") return Hub::toServers(textsOf(operation, "servers"), frame);
    if (op == "watchers") return Hub::toPresenceWatchers(textOf(operation, "user"), frame);
    if (op == "servers_and") {
        return Hub::toServersAnd(textsOf(operation, "servers"), textsOf(operation, "others"),
                                 textOf(operation, "except"), frame);
    }
    // The operation is skipped, so a node that does not know a newer operation carries on with the
    // rest.
    spdlog::warn("a message from another node names an unknown operation '{}'", op);
}

// Mirrors a session of another node in the base Hub. With announce set, as reconcile does for a
// session whose message was missed, this node's watchers are also told that the user is online,
// provided it is the user's first session and they are not hidden.
void ClusterHub::addRemote(const boost::json::object& operation, bool announce) {
    std::string name = textOf(operation, "session");
    std::string userId = textOf(operation, "user");
    Key key = nullptr;
    {
        std::lock_guard lock(remoteMutex_);
        // The same session can arrive several times, from its own message, a reannouncement or a
        // reconciliation; only the first counts.
        if (remote_.count(name) > 0) return;
        // The address of this heap object serves as the session's key. It stays the same when the
        // unique_ptr moves into the map. The time stored tells reconcile whether the session is
        // newer than its reading.
        auto session = std::make_unique<RemoteSession>(
            RemoteSession{textOf(operation, "from"), userId, ClusterClock::now()});
        key = session.get();
        remoteNames_[key] = name;
        remote_[name] = std::move(session);
    }
    std::string presence = textOf(operation, "presence");
    bool hidden = operation.at("hidden").as_bool();
    // Called after the lock is released. The null connection marks a session with no socket on
    // this node.
    bool first = Hub::add(
        key, nullptr, userId, textsOf(operation, "servers"), presence, hidden, textsOf(operation, "friends"),
        operation.contains("partners") ? textsOf(operation, "partners") : std::vector<std::string>{});
    if (announce && first && !hidden) {
        Hub::toUsers(presenceWatchers(userId), std::make_shared<const std::string>(
                                                   "{\"type\":\"user_online\",\"user\":" + presence + "}"));
    }
}

// Drops a mirrored session by name; an unknown name, such as that of a local session, is ignored.
// With announce set, this node also clears the user's seat and tells the watchers, where
// Hub::remove returns any.
void ClusterHub::removeRemote(const std::string& name, bool announce) {
    std::unique_ptr<RemoteSession> session;
    {
        std::lock_guard lock(remoteMutex_);
        auto found = remote_.find(name);
        if (found == remote_.end()) return;
        // Ownership moves out of the map so that the object lives until the end of the method. Its
        // address is still the Hub's key, and must not be reused by a new session before
        // Hub::remove is done with it.
        session = std::move(found->second);
        remote_.erase(found);
        remoteNames_.erase(session.get());
        // Remembered so that reconcile does not bring the session back from a reading that began
        // before it ended.
        removed_[name] = ClusterClock::now();
    }
    bool hidden = false;
    auto watchers = Hub::remove(session.get(), &hidden);
    if (announce && watchers) {
        // Gone from the whole cluster as this node sees it: no seat is left behind either.
        if (voice_ != nullptr) voice_->mirror(session->user_id, std::nullopt);
        if (!hidden)
            Hub::toUsers(*watchers, frameOf({{"type", "user_offline"}, {"userId", session->user_id}}));
    }
}

// Returns a copy, so the caller can end the sessions without holding the lock that sessionName and
// removeRemote take themselves.
std::vector<std::pair<Hub::Key, std::string>> ClusterHub::sessionsOfNode(const std::string& nodeId) const {
    std::vector<std::pair<Key, std::string>> sessions;
    std::lock_guard lock(remoteMutex_);
    for (const auto& [name, session] : remote_) {
        if (session->node_id == nodeId) sessions.emplace_back(session.get(), session->user_id);
    }
    return sessions;
}

void ClusterHub::forgetOtherNodes() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(remoteMutex_);
        for (const auto& [name, session] : remote_) names.push_back(name);
    }
    // Runs on the collected names, since removeRemote takes the lock and erases from the map that
    // was being walked.
    for (const auto& name : names) removeRemote(name);
}

// Ends a lost node's sessions on behalf of the cluster through the same signOff a session's end
// goes through, with the mirrored keys. Needs mirrorSeats to have been called.
void ClusterHub::takeOverEndOf(const std::string& lostNodeId) {
    auto sessions = sessionsOfNode(lostNodeId);
    if (!sessions.empty())
        spdlog::info("node {} is gone: ending its {} session(s)", lostNodeId, sessions.size());
    // Points at the caller's string for the length of the loop only. Being thread-local, it does
    // not mark seat changes that other threads cause meanwhile.
    endingNode = &lostNodeId;
    for (const auto& [key, userId] : sessions) signOff(*this, *voice_, key, userId);
    endingNode = nullptr;
}

// Compares what this node mirrors with what the other node keeps, allowing for changes during the
// reading. With readStart 100, heard {a: 90, b: 105}, kept {c, d} and removed {d: 110}, the result
// is gone {a} and missing {c}: b was heard too late to be expected in the reading, and d ended
// after it began.
SessionDiff diffSessions(const std::map<std::string, ClusterClock::time_point>& heard,
                         const std::set<std::string>& kept,
                         const std::map<std::string, ClusterClock::time_point>& removed,
                         ClusterClock::time_point readStart) {
    SessionDiff diff;
    for (const auto& [name, when] : heard) {
        if (kept.count(name) == 0 && when < readStart) diff.gone.push_back(name);
    }
    for (const auto& name : kept) {
        if (heard.count(name) > 0) continue;
        auto ended = removed.find(name);
        // The reading may have caught the session just before it ended. One that ended before
        // readStart yet is still kept counts as missing.
        if (ended != removed.end() && ended->second >= readStart) continue;
        diff.missing.push_back(name);
    }
    return diff;
}

// Brings the mirror of one node in line with the messages it keeps, given by name. readStart must
// be taken before the reading begins, or sessions that changed meanwhile would be judged wrongly.
void ClusterHub::reconcile(const std::string& nodeId, const std::map<std::string, std::string>& kept,
                           ClusterClock::time_point readStart) {
    std::map<std::string, ClusterClock::time_point> heard;
    std::map<std::string, ClusterClock::time_point> removed;
    std::set<std::string> keptNames;
    for (const auto& [name, message] : kept) {
        // "seats" is the one kept entry that does not describe a session.
        if (name != "seats") keptNames.insert(name);
    }
    {
        std::lock_guard lock(remoteMutex_);
        for (const auto& [name, session] : remote_) {
            if (session->node_id == nodeId) heard[name] = session->heard;
        }
        // What ended before the last few reads cannot be mistaken any more.
        for (auto it = removed_.begin(); it != removed_.end();) {
            // With readStart at 12:05:00, an end at 12:03:59 is 61 seconds old and forgotten,
            // while one at 12:04:00 stays, as exactly a minute is not over the limit.
            it = readStart - it->second > std::chrono::minutes(1) ? removed_.erase(it) : std::next(it);
        }
        removed = removed_;
    }
    // Works on copies, so the lock is free again when addRemote and removeRemote need it.
    SessionDiff diff = diffSessions(heard, keptNames, removed, readStart);
    if (!diff.gone.empty() || !diff.missing.empty()) {
        spdlog::warn("presence of node {} corrected from Redis: {} session(s) ended, {} found", nodeId,
                     diff.gone.size(), diff.missing.size());
    }
    for (const auto& name : diff.gone) removeRemote(name, true);
    for (const auto& name : diff.missing) {
        const std::string& message = kept.at(name);
        // Caught per session, so one unreadable entry does not keep the others from being added.
        try {
            boost::json::value parsed = boost::json::parse(message.substr(0, message.find('\n')));
            const boost::json::object& operation = parsed.as_object();
            if (textOf(operation, "op") == "add" && textOf(operation, "from") == nodeId)
                addRemote(operation, true);
        } catch (const std::exception& error) {
            spdlog::error("a session node {} keeps could not be read: {}", nodeId, error.what());
        }
    }
    // Comes last because removeRemote may have cleared a user's seat above; the kept list then
    // sets the seats that still hold.
    if (auto seats = kept.find("seats"); seats != kept.end()) receive(seats->second);
}

// A node appears here only while at least one of its sessions is mirrored.
std::set<std::string> ClusterHub::remoteNodes() const {
    std::set<std::string> nodes;
    std::lock_guard lock(remoteMutex_);
    for (const auto& [name, session] : remote_) nodes.insert(session->node_id);
    return nodes;
}

// Publishes this node's sessions and seats anew. Nodes that already mirror a session ignore its
// repeated "add". If the others had taken this node for lost, their clients were also shown its
// users leaving, so the online and voice frames are sent again.
void ClusterHub::reannounce(bool wasTakenForLost) {
    auto records = connectedSessions();
    std::vector<std::string> localUsers;
    for (const auto& record : records) {
        localUsers.push_back(record.user_id);
        publish(addOperation(record));
    }
    auto localSeats = voice_ != nullptr ? voice_->seatsOf(localUsers) : std::vector<VoicePresence::Seat>{};
    boost::json::array seats;
    for (const auto& seat : localSeats) seats.push_back(seatOperation(seat.user_id, seat));
    publish({{"op", "seats"}, {"seats", std::move(seats)}});
    if (!wasTakenForLost) return;
    std::set<std::string> announced;
    for (const auto& record : records) {
        // A user with two sessions is announced once: the second insert reports that the id is
        // already there. Hidden users are not announced at all.
        if (record.hidden || !announced.insert(record.user_id).second) continue;
        toPresenceWatchers(record.user_id,
                           std::make_shared<const std::string>(
                               "{\"type\":\"user_online\",\"user\":" + record.presence_json + "}"));
    }
    for (const auto& seat : localSeats) toServer(seat.server_id, voiceJoinFrame(seat));
}

// Writes the kept messages of all connected sessions and the seat list again, so that the store
// matches this node's current state.
void ClusterHub::keepState() {
    // Held from listing the sessions to storing them, so that remove cannot clear a session in
    // between and see it stored again.
    std::lock_guard lock(keepMutex_);
    std::vector<std::string> localUsers;
    for (const auto& record : connectedSessions()) {
        localUsers.push_back(record.user_id);
        bus_.keep(sessionName(record.key), boost::json::serialize(addOperation(record)) + "\n");
    }
    boost::json::array seats;
    for (const auto& seat :
         voice_ != nullptr ? voice_->seatsOf(localUsers) : std::vector<VoicePresence::Seat>{}) {
        seats.push_back(seatOperation(seat.user_id, seat));
    }
    // Goes out even with no seats, which replaces an older list. "from" is set here because keep
    // bypasses publish, and receive rejects a message without it.
    bus_.keep("seats", boost::json::serialize(boost::json::object{
                           {"op", "seats"}, {"from", nodeId_}, {"seats", std::move(seats)}}) +
                           "\n");
}

}  // namespace kestrun::gateway
