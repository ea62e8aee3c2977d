#include "store/UserRow.hpp"

#include <array>

namespace kestrun::store {
namespace {

struct NullableText {
    std::string value;
    soci::indicator indicator = soci::i_null;

    std::optional<std::string> get() const {
        return indicator == soci::i_ok ? std::optional<std::string>(value) : std::nullopt;
    }
};

}  // namespace

std::optional<Credentials> selectCredentials(soci::session& sql, const char* column,
                                             const std::string& value) {
    Credentials found;
    model::User& user = found.user;
    NullableText avatar, banner, accent, customStatus, customEmoji, activity, activityType;
    std::array<NullableText, 6> active;
    soci::indicator present = soci::i_null;
    sql << "SELECT id, username, email, password_hash, status, bio, pronouns, created_at, avatar, banner, "
           "accent_color, custom_status, custom_status_emoji, activity, activity_type, active_frame, "
           "active_banner_effect, active_profile_theme, active_name_effect, active_list_effect, "
           "active_speaking_ring FROM users WHERE " +
               std::string(column) + " = :value",
        soci::use(value), soci::into(user.id, present), soci::into(user.username), soci::into(user.email),
        soci::into(found.password_hash), soci::into(user.status), soci::into(user.bio),
        soci::into(user.pronouns), soci::into(user.created_at), soci::into(avatar.value, avatar.indicator),
        soci::into(banner.value, banner.indicator), soci::into(accent.value, accent.indicator),
        soci::into(customStatus.value, customStatus.indicator),
        soci::into(customEmoji.value, customEmoji.indicator), soci::into(activity.value, activity.indicator),
        soci::into(activityType.value, activityType.indicator),
        soci::into(active[0].value, active[0].indicator), soci::into(active[1].value, active[1].indicator),
        soci::into(active[2].value, active[2].indicator), soci::into(active[3].value, active[3].indicator),
        soci::into(active[4].value, active[4].indicator), soci::into(active[5].value, active[5].indicator);
    if (!sql.got_data()) return std::nullopt;
    user.avatar = avatar.get();
    user.banner = banner.get();
    user.accent_color = accent.get();
    user.custom_status = customStatus.get();
    user.custom_status_emoji = customEmoji.get();
    user.activity = activity.get();
    user.activity_type = activityType.get();
    user.active_frame = active[0].get();
    user.active_banner_effect = active[1].get();
    user.active_profile_theme = active[2].get();
    user.active_name_effect = active[3].get();
    user.active_list_effect = active[4].get();
    user.active_speaking_ring = active[5].get();
    return found;
}

}  // namespace kestrun::store
