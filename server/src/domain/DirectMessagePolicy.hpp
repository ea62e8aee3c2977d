#pragma once

#include <optional>
#include <string>

#include "model/People.hpp"

namespace kestrun::domain {

// What stands between a sender and a receiver of a direct message.
struct DirectMessageTies {
    model::DmPrivacy receiver_privacy = model::DmPrivacy::Everyone;
    bool friends = false;  // an accepted friendship; an open request does not count
    bool sender_blocked_receiver = false;
    bool receiver_blocked_sender = false;
};

// The German text that refuses the message, or none when it may be sent. A block in either direction
// refuses before the receiver's privacy is asked.
std::optional<std::string> directMessageRefusal(const DirectMessageTies& ties);

// "everyone", "friends", "none" and back; nullopt for any other text.
std::optional<model::DmPrivacy> dmPrivacyFromText(const std::string& text);
const char* dmPrivacyText(model::DmPrivacy privacy);

}  // namespace kestrun::domain
