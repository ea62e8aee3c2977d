#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

#include "model/Community.hpp"
#include "model/MessageSearch.hpp"
#include "model/Messages.hpp"
#include "model/Preferences.hpp"

// The records as clients read them, shared by the REST answers and the gateway frames.
namespace kestrun::wire {

boost::json::object attachmentToJson(const model::Attachment& attachment);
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
// A search result: the message with its channel's name and its author's role colour (absent without one).
boost::json::object searchHitToJson(const model::SearchHit& hit);

// What an invite link shows before anyone joins.
boost::json::object invitePreviewToJson(const model::Server& server);
// A public server as the discovery list shows it.
boost::json::object discoveryEntryToJson(const model::Server& server);
boost::json::object channelListToJson(const std::vector<model::Channel>& channels,
                                      const std::vector<model::Category>& categories);
boost::json::object mutesToJson(const model::Mutes& mutes);
boost::json::object bookmarkToJson(const model::Bookmark& bookmark);
boost::json::object recentConversationToJson(const model::RecentConversation& conversation);

// Each record of the list as `toJson` makes it.
template <class Records, class ToJson>
boost::json::array listToJson(const Records& records, ToJson toJson) {
    boost::json::array list;
    for (const auto& record : records) list.push_back(toJson(record));
    return list;
}

}  // namespace kestrun::wire
