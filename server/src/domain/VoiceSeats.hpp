#pragma once

#include <string>

namespace kestrun::domain {

// Who sits in which voice channel. The gateway keeps the seats; rules that depend on them ask here.
class VoiceSeats {
  public:
    virtual ~VoiceSeats() = default;
    // How many users sit in the channel, not counting `exceptUserId`.
    virtual int seatedIn(const std::string& channelId, const std::string& exceptUserId) const = 0;
    // Whether the user sits in that channel now.
    virtual bool sitsIn(const std::string& userId, const std::string& channelId) const = 0;
};

// Whether a channel with this user limit (0: none) has no seat left for one more user when `seatedOthers`
// others sit there.
inline bool voiceChannelFull(int userLimit, int seatedOthers) {
    return userLimit > 0 && seatedOthers >= userLimit;
}

}  // namespace kestrun::domain
