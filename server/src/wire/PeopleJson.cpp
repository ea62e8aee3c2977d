/*
 * Writes friendships, blocked users and a user's settings as JSON, each from one model and field
 * by field. Only the privacy choice is translated, by the domain's own text function.
 */
#include "wire/PeopleJson.hpp"

#include "domain/DirectMessagePolicy.hpp"
#include "wire/JsonText.hpp"

namespace kestrun::wire {

// Told from one side: other_id and is_sender depend on whose list it is, so the two friends cannot
// share one object.
boost::json::object friendshipToJson(const model::Friendship& friendship) {
    return {{"id", friendship.id},
            {"other_id", friendship.other_id},
            {"username", friendship.username},
            {"avatar", textOrNull(friendship.avatar)},
            {"status", friendship.status},
            {"is_sender", friendship.is_sender}};
}

boost::json::object blockedUserToJson(const model::BlockedUser& blocked) {
    return {{"blocked_id", blocked.blocked_id}, {"username", blocked.username}};
}

boost::json::object settingsToJson(const model::UserSettings& settings) {
    return {{"dm_privacy", domain::dmPrivacyText(settings.dm_privacy)},
            {"show_online_status", settings.show_online_status},
            {"read_receipts", settings.read_receipts},
            {"notify_dm", settings.notify_dm},
            {"notify_mention", settings.notify_mention},
            {"notify_sound", settings.notify_sound}};
}

}  // namespace kestrun::wire
