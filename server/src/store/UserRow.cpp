/*
 * Builds the SELECT list for a user and turns a result row back into a `model::User`. The two
 * halves share no column names at run time, only positions: `userColumns` emits the stored columns
 * and then one subquery per worn item class, and `readUser` consumes them in that same order.
 * `selectCredentials` joins both and appends the password hash as one more column behind them.
 */
#include "store/UserRow.hpp"

#include <array>
#include <utility>

#include "store/Query.hpp"

namespace kestrun::store {
namespace {

// The class columns fill the rest of `kUserColumnCount`: 24 - 20 leaves room for the 4 entries of
// `kWornClasses`. A new stored column raises both constants by one; a count larger than its list
// would still compile and leave null names at the end.
constexpr std::size_t kStoredColumnCount = 20;

// The order is a contract with `readUser`, which reads by position: swapping two names here
// without swapping them there puts values in the wrong fields.
constexpr std::array<const char*, kStoredColumnCount> kColumns = {"id",
                                                                  "username",
                                                                  "email",
                                                                  "status",
                                                                  "bio",
                                                                  "pronouns",
                                                                  "created_at",
                                                                  "avatar",
                                                                  "banner",
                                                                  "accent_color",
                                                                  "custom_status",
                                                                  "custom_status_emoji",
                                                                  "activity",
                                                                  "activity_type",
                                                                  "active_frame",
                                                                  "active_banner_effect",
                                                                  "active_profile_theme",
                                                                  "active_name_effect",
                                                                  "active_list_effect",
                                                                  "active_speaking_ring"};

// The worn items whose class others see: the user's column naming the item, and the item's effect column.
constexpr std::array<std::pair<const char*, const char*>, kUserColumnCount - kStoredColumnCount>
    kWornClasses = {{
        {"active_frame", "frame_effect"},
        {"active_name_effect", "name_effect"},
        {"active_list_effect", "list_effect"},
        {"active_speaking_ring", "speaking_ring_effect"},
    }};

}  // namespace

std::string userColumns(const std::string& alias) {
    std::string text;
    for (const char* column : kColumns) text += (text.empty() ? "" : ", ") + alias + column;
    // An item counts only while its wearer owns it.
    const std::string owner = alias.empty() ? "users." : alias;
    for (const auto& [active, effect] : kWornClasses) {
        // With alias "u." the first entry yields ", (SELECT s.frame_effect ... WHERE i.user_id =
        // u.id AND i.item_key = u.active_frame)". The aliases `i` and `s` are taken inside the
        // subquery, so a caller's alias must differ from them. Without a matching row the subquery
        // gives NULL, though the item's own column still holds its key.
        text += std::string(", (SELECT s.") + effect +
                " FROM user_items i JOIN shop_items s ON s.item_key = i.item_key WHERE i.user_id = " + owner +
                "id AND i.item_key = " + owner + active + ")";
    }
    return text;
}

model::User readUser(const RowReader& row, std::size_t first) {
    model::User user;
    std::size_t i = first;
    user.id = row.text(i++);
    user.username = row.text(i++);
    user.email = row.text(i++);
    user.status = row.text(i++);
    user.bio = row.text(i++);
    user.pronouns = row.text(i++);
    user.created_at = row.text(i++);
    user.avatar = row.optionalText(i++);
    user.banner = row.optionalText(i++);
    user.accent_color = row.optionalText(i++);
    user.custom_status = row.optionalText(i++);
    user.custom_status_emoji = row.optionalText(i++);
    user.activity = row.optionalText(i++);
    user.activity_type = row.optionalText(i++);
    user.active_frame = row.optionalText(i++);
    user.active_banner_effect = row.optionalText(i++);
    user.active_profile_theme = row.optionalText(i++);
    user.active_name_effect = row.optionalText(i++);
    user.active_list_effect = row.optionalText(i++);
    user.active_speaking_ring = row.optionalText(i++);
    // The subquery results, at `first` + 20 to `first` + 23, in the order of `kWornClasses`.
    user.active_frame_class = row.optionalText(i++);
    user.active_name_class = row.optionalText(i++);
    user.active_list_class = row.optionalText(i++);
    user.active_speaking_ring_class = row.optionalText(i++);
    return user;
}

// `column` becomes part of the SQL text, while `value` goes in through the `:value` placeholder.
std::optional<Credentials> selectCredentials(soci::session& sql, const char* column,
                                             const std::string& value) {
    return selectOne<Credentials>(
        sql,
        "SELECT " + userColumns() + ", password_hash FROM users WHERE " + std::string(column) + " = :value",
        [](const RowReader& row) {
            // The user takes indexes 0 to 23, so the hash sits at 24, which is `kUserColumnCount`.
            return Credentials{readUser(row), row.text(kUserColumnCount)};
        },
        value);
}

}  // namespace kestrun::store
