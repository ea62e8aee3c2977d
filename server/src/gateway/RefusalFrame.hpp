#pragma once

#include <boost/json/object.hpp>
#include <string>

#include "domain/Refusal.hpp"

namespace kestrun::gateway {

// The answer to a client frame the domain refused: the frame the protocol names for the refusal's reason
// or for the refused frame, and `message_error` with the German text for everything else. A refused
// "send_message" or "send_dm" also names itself as `refused` and carries back its `content` (and the
// `threadId` of a forum reply), so the client puts exactly that text back where it was typed.
boost::json::object refusalFrame(const domain::Refusal& refusal, const std::string& refusedType,
                                 const std::string& channelId, const boost::json::object& refusedFrame);

}  // namespace kestrun::gateway
