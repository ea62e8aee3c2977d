/*
 * Builds the JSON object for a user record. Optional texts go through one helper, so their keys
 * are present even when they have no value; the e-mail address is the one key that can be missing,
 * and the caller decides on it.
 */
#include "api/UserJson.hpp"

namespace kestrun::api {
namespace {

// No value becomes JSON null, while an empty text stays "", so a client can tell the two apart.
boost::json::value optionalText(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return boost::json::string(*text);
}

}  // namespace

boost::json::object userToJson(const model::User& user, EmailField email) {
    boost::json::object json{
        {"id", user.id},
        {"username", user.username},
        {"avatar", optionalText(user.avatar)},
        {"banner", optionalText(user.banner)},
        {"accent_color", optionalText(user.accent_color)},
        {"status", user.status},
        {"custom_status", optionalText(user.custom_status)},
        {"custom_status_emoji", optionalText(user.custom_status_emoji)},
        {"bio", user.bio},
        {"pronouns", user.pronouns},
        {"activity", optionalText(user.activity)},
        {"activity_type", optionalText(user.activity_type)},
        {"created_at", user.created_at},
        {"active_frame", optionalText(user.active_frame)},
        {"active_banner_effect", optionalText(user.active_banner_effect)},
        {"active_profile_theme", optionalText(user.active_profile_theme)},
        {"active_name_effect", optionalText(user.active_name_effect)},
        {"active_list_effect", optionalText(user.active_list_effect)},
        {"active_speaking_ring", optionalText(user.active_speaking_ring)},
    };
    // Left out entirely rather than set to null, so the answer does not hint at a withheld
    // address.
    if (email == EmailField::Include) json["email"] = user.email;
    return json;
}

}  // namespace kestrun::api
