#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

#include "model/Community.hpp"
#include "model/Messages.hpp"

// The records as clients read them, shared by the REST answers and the gateway frames.
namespace kestrun::api {

boost::json::object serverToJson(const model::Server& server);
boost::json::object roleToJson(const model::Role& role);
boost::json::object memberToJson(const model::Member& member);
boost::json::object categoryToJson(const model::Category& category);
boost::json::object channelToJson(const model::Channel& channel);
// `viewerId` decides each poll option's `voted_by_me`. A poll past its `expires_at` reads as closed.
boost::json::object pollToJson(const model::Poll& poll, const std::string& viewerId);
boost::json::array reactionsToJson(const std::vector<model::Reaction>& reactions);
boost::json::object messageToJson(const model::Message& message, const std::string& viewerId);
boost::json::object directMessageToJson(const model::DirectMessage& message);

}  // namespace kestrun::api
