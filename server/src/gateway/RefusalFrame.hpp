#pragma once

#include <boost/json/object.hpp>
#include <string>

#include "domain/Refusal.hpp"

namespace kestrun::gateway {

// The answer to a client frame the domain refused: the frame the protocol names for the refusal's reason
// or for the refused frame, and `message_error` with the German text for everything else.
boost::json::object refusalFrame(const domain::Refusal& refusal, const std::string& refusedType,
                                 const std::string& channelId);

}  // namespace kestrun::gateway
