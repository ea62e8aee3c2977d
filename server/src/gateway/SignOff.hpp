#pragma once

#include <string>

#include "gateway/Hub.hpp"

namespace kestrun::gateway {

class VoicePresence;

// A session ends, closed by its client or lost with its node. When it was the user's last, the user leaves
// voice and goes offline for everyone who saw them online.
void signOff(Hub& hub, VoicePresence& voice, Hub::Key session, const std::string& userId);

}  // namespace kestrun::gateway
