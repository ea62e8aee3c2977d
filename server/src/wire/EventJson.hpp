#pragma once

#include <boost/json/object.hpp>

#include "model/ServerEvent.hpp"

// A server's event as clients read it; `channel_id` is empty when the event names no channel.
namespace kestrun::wire {

boost::json::object serverEventToJson(const model::ServerEvent& event);

}  // namespace kestrun::wire
