#pragma once

#include <optional>
#include <string>

namespace kestrun::model {

// A user account as the store keeps it. Text fields that may be absent are optional.
struct User {
    std::string id;
    std::string username;
    std::string email;
    std::optional<std::string> avatar;
    std::optional<std::string> banner;
    std::optional<std::string> accent_color;
    std::string status = "online";
    std::optional<std::string> custom_status;
    std::optional<std::string> custom_status_emoji;
    std::string bio;
    std::string pronouns;
    std::optional<std::string> activity;
    std::optional<std::string> activity_type;
    std::string created_at;
    std::optional<std::string> active_frame;
    std::optional<std::string> active_banner_effect;
    std::optional<std::string> active_profile_theme;
    std::optional<std::string> active_name_effect;
    std::optional<std::string> active_list_effect;
    std::optional<std::string> active_speaking_ring;
    // The style classes of the worn items that others see on the user, resolved from the active keys.
    std::optional<std::string> active_frame_class;
    std::optional<std::string> active_name_class;
    std::optional<std::string> active_list_class;
    std::optional<std::string> active_speaking_ring_class;
};

// A new session: the bearer token (only its hash is stored) and whose it is.
struct SignedIn {
    std::string token;
    User user;
};

}  // namespace kestrun::model
