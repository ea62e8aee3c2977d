/*
 * Declares the converters for friendships, blocked users and user settings, each returning a new
 * JSON object.
 */
#pragma once

#include <boost/json/object.hpp>

#include "model/People.hpp"

namespace kestrun::wire {

boost::json::object friendshipToJson(const model::Friendship& friendship);
boost::json::object blockedUserToJson(const model::BlockedUser& blocked);
boost::json::object settingsToJson(const model::UserSettings& settings);

}  // namespace kestrun::wire
