#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "domain/VoiceSeats.hpp"
#include "model/Community.hpp"

namespace kestrun::gateway {

class Hub;

// Who sits in which voice channel, and the frames that tell a server's online members about it. A user is
// in at most one voice channel at a time.
class VoicePresence : public domain::VoiceSeats {
  public:
    explicit VoicePresence(Hub& hub) : hub_(hub) {}

    struct Seat {
        std::string user_id;
        std::string server_id;
        std::string channel_id;
    };

    // Takes a seat in the channel, leaving any other. The channel's user limit (0: none) is checked and
    // the seat taken in one step, so two users cannot both take the last seat; `ignoresLimit` lets the
    // user in regardless. Refuses a full channel with the German text clients show.
    void join(const std::string& userId, const model::Channel& channel, bool ignoresLimit);
    void leave(const std::string& userId);
    // Leaves only when the user sits in a channel of that server.
    void leaveServer(const std::string& userId, const std::string& serverId);
    // Everyone sitting in the channel leaves it (the channel is gone).
    void leaveChannel(const std::string& channelId);
    // The seats in these servers, for a connection that has just signed in.
    std::vector<Seat> seatsIn(const std::vector<std::string>& serverIds) const;
    // The seats of these users.
    std::vector<Seat> seatsOf(const std::vector<std::string>& userIds) const;

    // Told of every seat this node takes (a seat) or frees (none), after the change; set once before use.
    using SeatListener = std::function<void(const std::string& userId, const std::optional<Seat>& seat)>;
    void onSeatChange(SeatListener listener) { listener_ = std::move(listener); }
    // Takes or frees a seat as another node did, without announcing it: that node announced it already.
    void mirror(const std::string& userId, const std::optional<Seat>& seat);
    int seatedIn(const std::string& channelId, const std::string& exceptUserId) const override;
    bool sitsIn(const std::string& userId, const std::string& channelId) const override;

  private:
    int countSeated(const std::string& channelId, const std::string& exceptUserId) const;  // mutex_ held
    void announceLeave(const std::string& userId, const std::string& serverId);
    void tell(const std::string& userId, const std::optional<Seat>& seat) const;

    Hub& hub_;
    mutable std::mutex mutex_;
    std::map<std::string, Seat> seats_;  // by user id
    SeatListener listener_;
};

}  // namespace kestrun::gateway
