#pragma once

#include <boost/json/object.hpp>

#include "model/Forum.hpp"

// Forum records as clients read them, shared by the REST answers and the gateway frames.
namespace kestrun::wire {

boost::json::object forumTagToJson(const model::ForumTag& tag);
boost::json::object forumPostToJson(const model::ForumPost& post);
boost::json::object threadMessageToJson(const model::ThreadMessage& message);
boost::json::object forumViewPrefsToJson(const model::ForumViewPrefs& prefs);

}  // namespace kestrun::wire
