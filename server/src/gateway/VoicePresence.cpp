/*
 * Keeps one map from user to seat and turns its changes into `voice_state_update` frames. A join
 * or leave changes the map under the mutex, releases it, then tells the listener and last the
 * server's members. A mirrored seat changes the map alone. Queries take the same mutex and return
 * copies, so callers never hold references into the map.
 */
#include "gateway/VoicePresence.hpp"

#include <algorithm>

#include "domain/Refusal.hpp"
#include "gateway/FrameJson.hpp"
#include "gateway/Hub.hpp"

namespace kestrun::gateway {
namespace {

// An absent channel gives a null `channelId` and the action "leave", so the two fields cannot
// disagree.
Frame voiceFrame(const std::string& userId, const std::optional<std::string>& channelId) {
    return frameOf({{"type", "voice_state_update"},
                    {"userId", userId},
                    {"channelId", channelId ? boost::json::value(*channelId) : nullptr},
                    {"action", channelId ? "join" : "leave"}});
}

}  // namespace

void VoicePresence::join(const std::string& userId, const model::Channel& channel, bool ignoresLimit) {
    std::optional<Seat> previous;
    {
        std::lock_guard lock(mutex_);
        // The user's own seat is left out of the count, so joining again does not count them
        // twice: with this user and one other seated, the count is 1. The throw comes before the
        // map is touched, so a refused user keeps their old seat.
        if (!ignoresLimit && domain::voiceChannelFull(channel.user_limit, countSeated(channel.id, userId)))
            throw domain::Refusal(domain::RefusalKind::Forbidden, domain::refusal_text::kVoiceChannelFull);
        // An existing seat is left as it was by `try_emplace`, so it can be copied before being
        // overwritten. A new entry is blank until the assignment below.
        auto [seat, fresh] = seats_.try_emplace(userId);
        if (!fresh) previous = seat->second;
        seat->second = {userId, channel.server_id, channel.id};
    }
    // The mutex is free by now, so a listener may query this object without a deadlock. A move
    // within one server sends just the join frame.
    tell(userId, Seat{userId, channel.server_id, channel.id});
    // Moving to a channel of another server is a leave there.
    if (previous && previous->server_id != channel.server_id) announceLeave(userId, previous->server_id);
    hub_.toServer(channel.server_id, voiceFrame(userId, channel.id));
}

void VoicePresence::leave(const std::string& userId) {
    std::string serverId;
    {
        std::lock_guard lock(mutex_);
        auto seat = seats_.find(userId);
        // Leaving without a seat is silent, which lets a sign-off call this for any user.
        if (seat == seats_.end()) return;
        // Copied first, because erasing destroys the seat that names the server to tell.
        serverId = seat->second.server_id;
        seats_.erase(seat);
    }
    tell(userId, std::nullopt);
    announceLeave(userId, serverId);
}

void VoicePresence::leaveServer(const std::string& userId, const std::string& serverId) {
    {
        std::lock_guard lock(mutex_);
        auto seat = seats_.find(userId);
        // The server is compared and the seat erased under one lock, so a user who moves to
        // another server meanwhile keeps the new seat.
        if (seat == seats_.end() || seat->second.server_id != serverId) return;
        seats_.erase(seat);
    }
    tell(userId, std::nullopt);
    announceLeave(userId, serverId);
}

void VoicePresence::leaveChannel(const std::string& channelId) {
    std::vector<Seat> left;
    {
        std::lock_guard lock(mutex_);
        for (auto seat = seats_.begin(); seat != seats_.end();) {
            if (seat->second.channel_id != channelId) {
                ++seat;
                continue;
            }
            left.push_back(seat->second);
            // Erasing invalidates this iterator, so the loop goes on from the one returned.
            seat = seats_.erase(seat);
        }
    }
    // Frames go out once all the channel's seats are free, one leave per user.
    for (const auto& seat : left) {
        tell(seat.user_id, std::nullopt);
        announceLeave(seat.user_id, seat.server_id);
    }
}

std::vector<VoicePresence::Seat> VoicePresence::seatsOf(const std::vector<std::string>& userIds) const {
    std::vector<Seat> found;
    std::lock_guard lock(mutex_);
    for (const auto& userId : userIds) {
        if (auto seat = seats_.find(userId); seat != seats_.end()) found.push_back(seat->second);
    }
    return found;
}

// Does not call `tell`, so a seat copied from another node is not reported back as a change of
// this one.
void VoicePresence::mirror(const std::string& userId, const std::optional<Seat>& seat) {
    std::lock_guard lock(mutex_);
    if (seat) {
        seats_[userId] = *seat;
    } else {
        seats_.erase(userId);
    }
}

void VoicePresence::tell(const std::string& userId, const std::optional<Seat>& seat) const {
    if (listener_) listener_(userId, seat);
}

// The map is keyed by user, so finding seats by server means a scan of all of them, where
// `seatsOf` looks up each user directly.
std::vector<VoicePresence::Seat> VoicePresence::seatsIn(const std::vector<std::string>& serverIds) const {
    std::vector<Seat> found;
    std::lock_guard lock(mutex_);
    for (const auto& [userId, seat] : seats_) {
        if (std::find(serverIds.begin(), serverIds.end(), seat.server_id) != serverIds.end())
            found.push_back(seat);
    }
    return found;
}

int VoicePresence::seatedIn(const std::string& channelId, const std::string& exceptUserId) const {
    std::lock_guard lock(mutex_);
    return countSeated(channelId, exceptUserId);
}

bool VoicePresence::sitsIn(const std::string& userId, const std::string& channelId) const {
    std::lock_guard lock(mutex_);
    auto seat = seats_.find(userId);
    return seat != seats_.end() && seat->second.channel_id == channelId;
}

// Does not lock, since `join` must count and take the seat under one lock and `std::mutex` cannot
// be locked twice by a thread.
int VoicePresence::countSeated(const std::string& channelId, const std::string& exceptUserId) const {
    return static_cast<int>(std::count_if(seats_.begin(), seats_.end(), [&](const auto& entry) {
        return entry.first != exceptUserId && entry.second.channel_id == channelId;
    }));
}

void VoicePresence::announceLeave(const std::string& userId, const std::string& serverId) {
    hub_.toServer(serverId, voiceFrame(userId, std::nullopt));
}

}  // namespace kestrun::gateway
