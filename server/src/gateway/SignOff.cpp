/*
 * Takes the session out of the hub first and stops there if no watcher list comes back, so a user
 * with another session keeps their voice seat.
 */
#include "gateway/SignOff.hpp"

#include "gateway/FrameJson.hpp"
#include "gateway/VoicePresence.hpp"

namespace kestrun::gateway {

void signOff(Hub& hub, VoicePresence& voice, Hub::Key session, const std::string& userId) {
    bool hidden = false;
    auto watchers = hub.remove(session, &hidden);
    if (!watchers) return;
    voice.leave(userId);
    // A hidden user leaves voice too, but without an offline frame.
    if (!hidden) hub.toUsers(*watchers, frameOf({{"type", "user_offline"}, {"userId", userId}}));
}

}  // namespace kestrun::gateway
