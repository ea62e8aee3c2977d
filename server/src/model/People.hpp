#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrun::model {

// A friendship or an open request, as one of its two users sees it.
struct Friendship {
    std::string id;
    std::string other_id;
    std::string username;
    std::optional<std::string> avatar;
    std::string status;  // "pending" or "accepted"
    bool is_sender = false;
};

// A friendship as stored: who asked whom.
struct FriendshipRow {
    std::string id;
    std::string requester_id;
    std::string addressee_id;
    std::string status;
};

struct BlockedUser {
    std::string blocked_id;
    std::string username;
};

// Who may write a user direct messages.
enum class DmPrivacy { Everyone, Friends, Nobody };

struct UserSettings {
    DmPrivacy dm_privacy = DmPrivacy::Everyone;
    bool show_online_status = true;
    bool read_receipts = true;
    bool notify_dm = true;
    bool notify_mention = true;
    bool notify_sound = true;
};

}  // namespace kestrun::model

namespace kestrun::model {

// What a user changes of their own record: only the fields sent. A field that may be cleared holds an inner
// nullopt for null.
struct ProfilePatch {
    std::optional<std::string> username;
    std::optional<std::string> status;
    std::optional<std::string> bio;
    std::optional<std::string> pronouns;
    std::optional<std::optional<std::string>> accent_color;
    std::optional<std::optional<std::string>> custom_status;
    std::optional<std::optional<std::string>> custom_status_emoji;
    std::optional<std::optional<std::string>> custom_status_expires_in;
    std::optional<std::optional<std::string>> activity;
    std::optional<std::optional<std::string>> activity_type;
    // Cosmetic slots ("active_frame", …) with the item key to wear, or null to take it off.
    std::vector<std::pair<std::string, std::optional<std::string>>> active_items;
};

}  // namespace kestrun::model

namespace kestrun::model {

// The settings a user changes at once; each one left out keeps its value.
struct SettingsPatch {
    std::optional<DmPrivacy> dm_privacy;
    std::optional<bool> show_online_status;
    std::optional<bool> read_receipts;
    std::optional<bool> notify_dm;
    std::optional<bool> notify_mention;
    std::optional<bool> notify_sound;
};

}  // namespace kestrun::model
