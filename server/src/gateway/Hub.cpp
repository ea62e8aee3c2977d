/*
 * Keeps four maps in step under one mutex: sessions by key, user state by user id, followers by
 * channel and online users by server. A user has a state exactly while at least one session is
 * registered, and the server index names only such users, which lets lookups by `at` succeed.
 * Calls that change membership, contacts or presence update the maps without sending anything; the
 * `to...` calls pick recipients from them and hand the frame to `deliver`. Public methods take the
 * lock once, and the private helpers that read the maps rely on it being held, since a
 * `std::mutex` cannot be locked twice by one thread.
 */
#include "gateway/Hub.hpp"

#include <algorithm>

namespace kestrun::gateway {

// State is kept per user, not per session: a second connection of the same user merges its
// servers, friends and partners into the sets already there, while its presence text and hidden
// flag replace the earlier ones for all the user's sessions.
bool Hub::add(Key session, std::shared_ptr<http::SocketConnection> connection, const std::string& userId,
              const std::vector<std::string>& serverIds, std::string presenceJson, bool hidden,
              const std::vector<std::string>& friendIds, const std::vector<std::string>& partnerIds) {
    std::lock_guard lock(mutex_);
    // The two empty ids mean no channel is followed yet; channel frames reach the session only
    // after `follow`.
    sessions_[session] = Entry{std::move(connection), userId, "", ""};
    UserState& user = users_[userId];
    // Has to be read before the insert below, after which the set is never empty.
    bool first = user.sessions.empty();
    user.sessions.insert(session);
    user.presenceJson = std::move(presenceJson);
    user.hidden = hidden;
    user.friends.insert(friendIds.begin(), friendIds.end());
    user.partners.insert(partnerIds.begin(), partnerIds.end());
    for (const auto& serverId : serverIds) {
        user.servers.insert(serverId);
        serverUsers_[serverId].insert(userId);
    }
    return first;
}

// `nullopt` stands for two cases: the key is unknown, or the user still has another session. An
// empty list is different: the last session went, and nobody online was watching. `*hidden` is
// written only when the last session goes, so the caller's value stays untouched otherwise.
std::optional<std::vector<std::string>> Hub::remove(Key session, bool* hidden) {
    std::lock_guard lock(mutex_);
    auto entry = sessions_.find(session);
    if (entry == sessions_.end()) return std::nullopt;
    // Must precede the erase, because the entry is what names the channel whose follower set holds
    // this key. The user id is copied for the same reason.
    unfollow(session, entry->second);
    std::string userId = entry->second.userId;
    sessions_.erase(entry);
    auto user = users_.find(userId);
    user->second.sessions.erase(session);
    if (!user->second.sessions.empty()) return std::nullopt;
    if (hidden != nullptr) *hidden = user->second.hidden;
    // Worked out while the user's state still exists, as its servers, friends and partners are
    // what lead to the watchers.
    std::set<std::string> watchers = watchersOf(userId, user->second);
    for (const auto& serverId : user->second.servers) {
        auto online = serverUsers_.find(serverId);
        if (online == serverUsers_.end()) continue;
        online->second.erase(userId);
        // A server with nobody online has no entry, so the index does not grow with servers once
        // visited.
        if (online->second.empty()) serverUsers_.erase(online);
    }
    users_.erase(user);
    return std::vector<std::string>(watchers.begin(), watchers.end());
}

// Updates whichever side is online and skips the other; an offline user's list arrives with the
// next `add`. The answer leaves friendship itself out, so a caller ending one can tell whether
// presence stays visible: with servers {s1, s2} and {s2, s3} it is true through s2. It is false
// when either user is offline.
bool Hub::setFriends(const std::string& userId, const std::string& otherId, bool friends) {
    std::lock_guard lock(mutex_);
    auto one = users_.find(userId);
    auto other = users_.find(otherId);
    // Each state is paired with the opposite user's id, so one loop body writes both directions.
    for (auto [state, id] : {std::pair{one, otherId}, std::pair{other, userId}}) {
        if (state == users_.end()) continue;
        if (friends) {
            state->second.friends.insert(id);
        } else {
            state->second.friends.erase(id);
        }
    }
    if (one == users_.end() || other == users_.end()) return false;
    if (one->second.partners.count(otherId) > 0) return true;
    const auto& servers = other->second.servers;
    return std::any_of(one->second.servers.begin(), one->second.servers.end(),
                       [&](const std::string& serverId) { return servers.count(serverId) > 0; });
}

void Hub::setPartners(const std::string& userId, const std::string& otherId, bool partners) {
    std::lock_guard lock(mutex_);
    for (const auto& [id, partnerId] : {std::pair{userId, otherId}, std::pair{otherId, userId}}) {
        auto state = users_.find(id);
        if (state == users_.end()) continue;
        if (partners) {
            state->second.partners.insert(partnerId);
        } else {
            state->second.partners.erase(partnerId);
        }
    }
}

// A contact recorded on either side is enough, and failing that a shared server. A user paired
// with themselves gets false.
bool Hub::see(const std::string& userId, const std::string& otherId) const {
    std::lock_guard lock(mutex_);
    auto one = users_.find(userId);
    auto other = users_.find(otherId);
    if (one == users_.end() || other == users_.end() || userId == otherId) return false;
    for (const auto& [state, id] : {std::pair{one, otherId}, std::pair{other, userId}}) {
        if (state->second.friends.count(id) > 0 || state->second.partners.count(id) > 0) return true;
    }
    const auto& servers = other->second.servers;
    return std::any_of(one->second.servers.begin(), one->second.servers.end(),
                       [&](const std::string& serverId) { return servers.count(serverId) > 0; });
}

std::optional<std::string> Hub::visiblePresence(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user == users_.end() || user->second.hidden) return std::nullopt;
    return user->second.presenceJson;
}

// Servers yield online users only, but the contact sets also hold people who are offline, hence
// the check against `users_`. The user is erased last because their own servers list them too.
// Call with the lock held.
std::set<std::string> Hub::watchersOf(const std::string& userId, const UserState& user) const {
    std::set<std::string> watchers = onlineIn(user.servers);
    for (const auto* contacts : {&user.friends, &user.partners}) {
        for (const auto& contactId : *contacts) {
            if (users_.count(contactId) > 0) watchers.insert(contactId);
        }
    }
    watchers.erase(userId);
    return watchers;
}

// Call with the lock held; a session that follows nothing is left as it is. The ids are cleared
// last, since the channel id is the key for the lookup, and a follower set that becomes empty is
// dropped.
void Hub::unfollow(Key session, Entry& entry) {
    if (entry.channelId.empty()) return;
    auto followers = followers_.find(entry.channelId);
    if (followers != followers_.end()) {
        followers->second.erase(session);
        if (followers->second.empty()) followers_.erase(followers);
    }
    entry.channelId.clear();
    entry.channelServerId.clear();
}

void Hub::setPresence(const std::string& userId, std::string presenceJson) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user != users_.end()) user->second.presenceJson = std::move(presenceJson);
}

// The presence text is kept while hidden, so showing the user again needs no new record. Telling
// the watchers is left to the caller.
bool Hub::setHidden(const std::string& userId, bool hidden) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user == users_.end()) return false;
    user->second.hidden = hidden;
    return true;
}

// A session follows at most one channel: going from c1 to c2 removes it from c1's followers before
// adding it to c2's. Repeating the current channel changes nothing. An empty channel id ends at
// the `unfollow`, with no follower set created for it.
void Hub::follow(Key session, const std::string& channelId, const std::string& serverId) {
    std::lock_guard lock(mutex_);
    auto entry = sessions_.find(session);
    if (entry == sessions_.end() || entry->second.channelId == channelId) return;
    unfollow(session, entry->second);
    entry->second.channelId = channelId;
    entry->second.channelServerId = serverId;
    if (!channelId.empty()) followers_[channelId].insert(session);
}

// An offline user is skipped so that the server index lists online users only; their servers come
// with `add` when they connect.
void Hub::userJoinedServer(const std::string& userId, const std::string& serverId) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user == users_.end()) return;
    user->second.servers.insert(serverId);
    serverUsers_[serverId].insert(userId);
}

void Hub::userLeftServer(const std::string& userId, const std::string& serverId) {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user == users_.end()) return;
    user->second.servers.erase(serverId);
    auto online = serverUsers_.find(serverId);
    if (online != serverUsers_.end()) {
        online->second.erase(userId);
        if (online->second.empty()) serverUsers_.erase(online);
    }
    // A channel of that server is no longer followed.
    for (Key session : user->second.sessions) {
        // `at` throws for a missing key, which cannot happen while `add` and `remove` change both
        // maps together under the lock.
        Entry& entry = sessions_.at(session);
        if (entry.channelServerId == serverId) unfollow(session, entry);
    }
}

// Only sessions on this very channel are detached; the same user's sessions on other channels go
// on following them.
void Hub::usersLostChannel(const std::vector<std::string>& userIds, const std::string& channelId) {
    std::lock_guard lock(mutex_);
    for (const auto& userId : userIds) {
        auto user = users_.find(userId);
        if (user == users_.end()) continue;
        for (Key session : user->second.sessions) {
            Entry& entry = sessions_.at(session);
            if (entry.channelId == channelId) unfollow(session, entry);
        }
    }
}

// Appends without looking for duplicates, so callers pass each user once. The copied `shared_ptr`
// keeps a connection alive after the lock is released, even if its session is removed meanwhile.
// Call with the lock held.
void Hub::collectUser(const std::string& userId,
                      std::vector<std::shared_ptr<http::SocketConnection>>& out) const {
    auto user = users_.find(userId);
    if (user == users_.end()) return;
    for (Key session : user->second.sessions) out.push_back(sessions_.at(session).connection);
}

void Hub::deliver(const std::vector<std::shared_ptr<http::SocketConnection>>& connections,
                  const Frame& frame) {
    // Another node's sessions have no connection here: that node delivers to them.
    for (const auto& connection : connections) {
        if (connection) connection->send(frame);
    }
}

// The ids are taken as given: a list naming a user twice queues the frame twice to each of that
// user's connections.
void Hub::toUsers(const std::vector<std::string>& userIds, const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        for (const auto& userId : userIds) collectUser(userId, connections);
    }
    deliver(connections, frame);
}

// Decided per session, not per user: someone with one session on c1 and one on c2 gets a frame
// meant for elsewhere than c1 only on the second. A session that follows no channel counts as
// elsewhere.
void Hub::toUsersElsewhere(const std::vector<std::string>& userIds, const std::string& channelId,
                           const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        for (const auto& userId : userIds) {
            auto user = users_.find(userId);
            if (user == users_.end()) continue;
            for (Key session : user->second.sessions) {
                const Entry& entry = sessions_.at(session);
                if (entry.channelId != channelId) connections.push_back(entry.connection);
            }
        }
    }
    deliver(connections, frame);
}

void Hub::toFollowers(const std::string& channelId, const Frame& frame, const std::string& exceptUserId) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        auto followers = followers_.find(channelId);
        if (followers == followers_.end()) return;
        for (Key session : followers->second) {
            const Entry& entry = sessions_.at(session);
            // Leaves out every session of that user, not just the one that caused the event.
            if (entry.userId != exceptUserId) connections.push_back(entry.connection);
        }
    }
    deliver(connections, frame);
}

void Hub::toFollowersAnd(const std::string& channelId, const std::vector<std::string>& userIds,
                         const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Collecting keys in a set merges the two groups: if s1 follows the channel and its user,
        // listed in `userIds`, also has s2, the result is s1 and s2, each once.
        std::set<Key> chosen;
        if (auto followers = followers_.find(channelId); followers != followers_.end())
            chosen = followers->second;
        for (const auto& userId : userIds) {
            if (auto user = users_.find(userId); user != users_.end())
                chosen.insert(user->second.sessions.begin(), user->second.sessions.end());
        }
        for (Key session : chosen) connections.push_back(sessions_.at(session).connection);
    }
    deliver(connections, frame);
}

void Hub::toServer(const std::string& serverId, const Frame& frame, const std::string& exceptUserId) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        auto online = serverUsers_.find(serverId);
        if (online == serverUsers_.end()) return;
        for (const auto& userId : online->second) {
            if (userId != exceptUserId) collectUser(userId, connections);
        }
    }
    deliver(connections, frame);
}

// `admit` is asked once per online member, however many sessions they have, and also for members
// connected only to other nodes.
void Hub::toServerWhere(const std::string& serverId, const Frame& frame,
                        const std::function<bool(const std::string& userId)>& admit) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        auto online = serverUsers_.find(serverId);
        if (online == serverUsers_.end()) return;
        for (const auto& userId : online->second) {
            if (admit(userId)) collectUser(userId, connections);
        }
    }
    deliver(connections, frame);
}

// The set removes overlaps: with s1 holding {a, b} and s2 holding {b, c} the result is {a, b, c}.
// Servers with nobody online add nothing. Call with the lock held.
std::set<std::string> Hub::onlineIn(const std::set<std::string>& serverIds) const {
    std::set<std::string> users;
    for (const auto& serverId : serverIds) {
        auto online = serverUsers_.find(serverId);
        if (online != serverUsers_.end()) users.insert(online->second.begin(), online->second.end());
    }
    return users;
}

void Hub::toServers(const std::vector<std::string>& serverIds, const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        // The braces build a set from the iterator range, which also drops repeated server ids.
        for (const auto& userId : onlineIn({serverIds.begin(), serverIds.end()}))
            collectUser(userId, connections);
    }
    deliver(connections, frame);
}

// Needs the user to be online still. After their last session is removed this reaches nobody, and
// the list `remove` returned is the one to send to. The hidden flag is not consulted here.
void Hub::toPresenceWatchers(const std::string& userId, const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        auto user = users_.find(userId);
        if (user == users_.end()) return;
        for (const auto& watcher : watchersOf(userId, user->second)) collectUser(watcher, connections);
    }
    deliver(connections, frame);
}

void Hub::toServersAnd(const std::vector<std::string>& serverIds, const std::vector<std::string>& others,
                       const std::string& exceptUserId, const Frame& frame) {
    std::vector<std::shared_ptr<http::SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> recipients = onlineIn({serverIds.begin(), serverIds.end()});
        recipients.insert(others.begin(), others.end());
        // Erased after both groups are merged, so the excluded user stays out even when named in
        // `others`. Offline ids in `others` are passed over by `collectUser`.
        recipients.erase(exceptUserId);
        for (const auto& recipient : recipients) collectUser(recipient, connections);
    }
    deliver(connections, frame);
}

std::vector<std::string> Hub::onlineAround(const std::string& userId) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> presence;
    auto user = users_.find(userId);
    if (user == users_.end()) return presence;
    std::set<std::string> around = watchersOf(userId, user->second);
    // `watchersOf` leaves the user out, so they are put back here; the test below then lets them
    // see their own record even while hidden.
    around.insert(userId);
    for (const auto& id : around) {
        const UserState& state = users_.at(id);
        if (id == userId || !state.hidden) presence.push_back(state.presenceJson);
    }
    return presence;
}

// Hidden users are included, unlike in `onlineAround`, so a caller that shows this list to others
// has to filter it.
std::vector<std::string> Hub::onlineMembers(const std::string& serverId) const {
    std::lock_guard lock(mutex_);
    auto online = serverUsers_.find(serverId);
    if (online == serverUsers_.end()) return {};
    return {online->second.begin(), online->second.end()};
}

std::vector<std::string> Hub::presenceWatchers(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    if (user == users_.end()) return {};
    std::set<std::string> watchers = watchersOf(userId, user->second);
    return {watchers.begin(), watchers.end()};
}

std::size_t Hub::sessionCount() const {
    std::lock_guard lock(mutex_);
    // The predicate returns the connection pointer, which counts as true when it is not null;
    // sessions held for other nodes are thereby skipped.
    return static_cast<std::size_t>(std::count_if(sessions_.begin(), sessions_.end(),
                                                  [](const auto& entry) { return entry.second.connection; }));
}

std::size_t Hub::sessionsOf(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    auto user = users_.find(userId);
    return user == users_.end() ? 0 : user->second.sessions.size();
}

// Gives one record per session, so a user with two connections here appears twice with the same
// servers and contacts.
std::vector<Hub::SessionRecord> Hub::connectedSessions() const {
    std::lock_guard lock(mutex_);
    std::vector<SessionRecord> records;
    for (const auto& [key, entry] : sessions_) {
        if (!entry.connection) continue;
        const UserState& user = users_.at(entry.userId);
        // The values follow the field order of `SessionRecord`, which differs from the parameter
        // order of `add`. Servers and friends have the same type, so swapping them would still
        // compile.
        records.push_back({key,
                           entry.userId,
                           {user.servers.begin(), user.servers.end()},
                           {user.friends.begin(), user.friends.end()},
                           user.presenceJson,
                           user.hidden,
                           {user.partners.begin(), user.partners.end()}});
    }
    return records;
}

}  // namespace kestrun::gateway
