/*
 * Writes a user in two shapes. The full record has a fixed set of keys, with null for an optional
 * text that is missing, and adds the email only on request. The presence record starts from id,
 * username and status and grows by the optional fields that have a value.
 */
#include "wire/UserJson.hpp"

#include "wire/JsonText.hpp"

namespace kestrun::wire {
boost::json::object userToJson(const model::User& user, EmailField email) {
    boost::json::object json{
        {"id", user.id},
        {"username", user.username},
        {"avatar", textOrNull(user.avatar)},
        {"banner", textOrNull(user.banner)},
        {"accent_color", textOrNull(user.accent_color)},
        {"status", user.status},
        {"custom_status", textOrNull(user.custom_status)},
        {"custom_status_emoji", textOrNull(user.custom_status_emoji)},
        {"bio", user.bio},
        {"pronouns", user.pronouns},
        {"activity", textOrNull(user.activity)},
        {"activity_type", textOrNull(user.activity_type)},
        {"created_at", user.created_at},
        {"active_frame", textOrNull(user.active_frame)},
        {"active_banner_effect", textOrNull(user.active_banner_effect)},
        {"active_profile_theme", textOrNull(user.active_profile_theme)},
        {"active_name_effect", textOrNull(user.active_name_effect)},
        {"active_list_effect", textOrNull(user.active_list_effect)},
        {"active_speaking_ring", textOrNull(user.active_speaking_ring)},
        {"active_frame_class", textOrNull(user.active_frame_class)},
        {"active_name_class", textOrNull(user.active_name_class)},
        {"active_list_class", textOrNull(user.active_list_class)},
        {"active_speaking_ring_class", textOrNull(user.active_speaking_ring_class)},
    };
    // Without `Include` the key itself is missing, so the record does not even show that an
    // address was withheld.
    if (email == EmailField::Include) json["email"] = user.email;
    return json;
}

boost::json::object presenceToJson(const model::User& user) {
    boost::json::object json{{"id", user.id}, {"username", user.username}, {"status", user.status}};
    // Only a missing value is skipped; a text that is present but empty is written. A user with
    // just an avatar set gives four keys: `id`, `username`, `status` and `avatar`.
    auto put = [&json](const char* field, const std::optional<std::string>& text) {
        if (text) json[field] = *text;
    };
    put("avatar", user.avatar);
    put("custom_status", user.custom_status);
    put("custom_status_emoji", user.custom_status_emoji);
    put("activity", user.activity);
    put("activity_type", user.activity_type);
    // Of the effects only these class fields go out; `active_frame`, `active_name_effect` and the
    // like are in the full record alone.
    put("active_frame_class", user.active_frame_class);
    put("active_name_class", user.active_name_class);
    put("active_list_class", user.active_list_class);
    put("active_speaking_ring_class", user.active_speaking_ring_class);
    return json;
}

}  // namespace kestrun::wire
