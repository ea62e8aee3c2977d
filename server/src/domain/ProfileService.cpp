/*
 * Changes a user's record, settings and pictures, and publishes what others need to hear. An
 * update runs in a fixed order: check the patch, collect the columns, work out the status line's
 * end and the new name, write, reread, announce. Announcements carry the stored record, the names
 * of the changed fields, the servers and contacts concerned, and whether presence is hidden. When
 * a profile is read by someone else, a hidden presence is replaced by "offline" in the returned
 * copy only.
 */
#include "domain/ProfileService.hpp"

#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/CosmeticSlots.hpp"
#include "domain/ProfileRules.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "media/UploadStore.hpp"
#include "store/MembershipRepository.hpp"
#include "store/PeopleRepository.hpp"
#include "store/ShopRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::domain {

std::vector<model::User> withShownPresence(std::vector<model::User> users,
                                           const std::set<std::string>& hidden, const std::string& viewerId) {
    for (model::User& user : users) {
        // Only this function's own list is altered, so the stored status stays as it is.
        if (user.id != viewerId && hidden.contains(user.id)) user.status = "offline";
    }
    return users;
}

ProfileService::ProfileService(store::Database& database, ChangeSink& changes,
                               const media::UploadStore& uploads)
    : changes_(changes), uploads_(uploads), database_(database), lookAlikes_(database) {}

model::User ProfileService::reread(const std::string& userId) {
    store::UserRepository users(database_);
    auto user = users.findById(userId);
    if (!user) throw Refusal(RefusalKind::NotFound, "Diesen Nutzer gibt es nicht.");
    // The move is written out because returning `*user` would copy the record out of the optional.
    return std::move(*user);
}

void ProfileService::announce(const model::User& user, std::vector<std::string> fields) {
    store::PeopleRepository people(database_);
    store::MembershipRepository memberships(database_);
    if (fields.empty()) return;
    std::vector<std::string> contacts = people.conversationPartners(user.id);
    for (std::string& friendId : friendIds(user.id)) contacts.push_back(std::move(friendId));
    // The record goes out with the status it was given, not masked here; the last value tells the
    // receiver whether presence is hidden.
    changes_.publish(model::change::UserUpdated{user, std::move(fields), memberships.serverIdsOf(user.id),
                                                std::move(contacts), presenceHidden(user.id)});
}

void ProfileService::checkWearable(const std::string& userId, const std::string& slot,
                                   const std::string& key) {
    store::ShopRepository shop(database_);
    auto item = shop.item(userId, key);
    // An unknown key and an item not owned get the same refusal.
    if (!item || !item->owned) throw Refusal(RefusalKind::Forbidden, "Diesen Gegenstand besitzt du nicht.");
    if (!effectForSlot(item->effects, slot))
        throw Refusal(
            RefusalKind::BadRequest,
            "„" + item->name + "“ hat keinen Effekt für diesen Platz. Wähle einen passenden Gegenstand.");
}

model::User ProfileService::update(const model::User& user, const model::ProfilePatch& sent) {
    store::PeopleRepository people(database_);
    model::ProfilePatch patch = checkedProfilePatch(sent);
    std::vector<std::pair<std::string, std::optional<std::string>>> columns;
    // Only fields that were sent become columns. Where the field itself may be null, `*value` is
    // still an optional, so a sent null is written as null while an absent field leaves its column
    // out.
    auto set = [&](const char* column, const auto& value) {
        if (value) columns.emplace_back(column, *value);
    };
    set("username", patch.username);
    set("status", patch.status);
    set("bio", patch.bio);
    set("pronouns", patch.pronouns);
    set("accent_color", patch.accent_color);
    set("custom_status", patch.custom_status);
    set("custom_status_emoji", patch.custom_status_emoji);
    set("activity", patch.activity);
    set("activity_type", patch.activity_type);
    for (const auto& [slot, item] : patch.active_items) {
        // Null empties the slot and needs no ownership check.
        if (item) checkWearable(user.id, slot, *item);
        columns.emplace_back(slot, item);
    }

    // A new status line lasts as long as it was given; one sent without a duration stays until changed.
    std::optional<std::optional<std::string>> statusLineEnd;
    // The outer optional stays empty when neither the line nor its duration was sent; an empty
    // inner one means no end. A line sent at 12:00 with "1h" ends at 13:00, and the same line sent
    // without a duration loses any earlier end.
    if (patch.custom_status || patch.custom_status_expires_in) {
        statusLineEnd = std::optional<std::string>();
        // A duration sent alone applies to the line the user already has, judged by the record
        // passed in; without a line no end is set.
        bool hasLine =
            patch.custom_status ? patch.custom_status->has_value() : user.custom_status.has_value();
        if (hasLine && patch.custom_status_expires_in && *patch.custom_status_expires_in) {
            auto duration = *statusLineDuration(**patch.custom_status_expires_in);
            *statusLineEnd = isoTimestamp(std::chrono::system_clock::now() + duration);
        }
    }
    // Sending the own name unchanged is no new name: of two accounts that looked alike from before, each
    // keeps its own.
    std::optional<store::PeopleRepository::NameForms> newName;
    // The comparison is exact, so going from "mika" to "Mika" would count as a new name if
    // normalizing keeps the capital.
    if (patch.username && *patch.username != user.username)
        newName = {usernameKey(*patch.username), lookAlikes_.checkUsername(*patch.username, user.id)};
    // Field and item checks lie before this write, so a bad value or an item not owned is refused
    // before the record changes.
    if (!people.updateUser(user.id, columns, newName, statusLineEnd))
        throw Refusal(RefusalKind::Conflict, "Dieser Benutzername ist bereits vergeben.");

    // The announcement and the answer both need the record as stored, not the one passed in, which
    // still holds the old values.
    model::User updated = reread(user.id);
    std::vector<std::string> fields;
    for (const auto& [column, value] : columns) {
        fields.push_back(column);
        // Some columns have a second, derived field; it is named as well, so that receivers
        // refresh both.
        if (auto resolved = resolvedClassField(column)) fields.push_back(*resolved);
    }
    announce(updated, std::move(fields));
    return updated;
}

model::User ProfileService::profile(const std::string& viewerId, const std::string& userId) {
    model::User user = reread(userId);
    if (user.id != viewerId && presenceHidden(user.id)) user.status = "offline";
    return user;
}

model::UserSettings ProfileService::settings(const std::string& userId) {
    store::PeopleRepository people(database_);
    return people.settings(userId);
}

bool ProfileService::presenceHidden(const std::string& userId) {
    store::PeopleRepository people(database_);
    return !people.settings(userId).show_online_status;
}

std::vector<std::string> ProfileService::conversationPartnerIds(const std::string& userId) {
    store::PeopleRepository people(database_);
    return people.unblockedConversationPartners(userId);
}

std::vector<std::string> ProfileService::friendIds(const std::string& userId) {
    store::PeopleRepository people(database_);
    std::vector<std::string> ids;
    for (const model::Friendship& friendship : people.friendships(userId)) {
        // Friendships in any other state, such as an unanswered request, do not count.
        if (friendship.status == "accepted") ids.push_back(friendship.other_id);
    }
    return ids;
}

model::UserSettings ProfileService::changeSettings(const model::User& user,
                                                   const model::SettingsPatch& patch) {
    store::PeopleRepository people(database_);
    // This must be read before the write, as the old value cannot be told afterwards.
    bool wasHidden = !people.settings(user.id).show_online_status;
    people.changeSettings(user.id, patch);
    model::UserSettings settings = people.settings(user.id);
    bool hidden = !settings.show_online_status;
    // Only a real switch is published: turning `show_online_status` from true to false sends
    // hidden = true, and sending false again publishes nothing.
    if (hidden != wasHidden)
        changes_.publish(model::change::PresenceVisibilityChanged{reread(user.id), hidden});
    return settings;
}

void ProfileService::setPicture(const model::User& user, Picture picture, const std::string& path) {
    store::PeopleRepository people(database_);
    bool banner = picture == Picture::Banner;
    auto old = people.setPicture(user.id, banner, path);
    // The new path is stored first, so this user's replaced picture no longer counts as a use of
    // the old file. Setting the same path again must not delete the file, hence the comparison; a
    // file named elsewhere stays too.
    if (old && *old != path && !people.uploadInUse(*old)) uploads_.remove(*old);
    announce(reread(user.id), {banner ? "banner" : "avatar"});
}

std::size_t ProfileService::endStatusLines() {
    store::PeopleRepository people(database_);
    store::UserRepository users(database_);
    auto ended = people.endStatusLines(isoTimestamp());
    for (const std::string& userId : ended) {
        // The lines are already cleared when the user is read, so the announced record shows them
        // gone. A user no longer found is skipped here but still counted in the result.
        if (auto user = users.findById(userId)) announce(*user, {"custom_status", "custom_status_emoji"});
    }
    return ended.size();
}

}  // namespace kestrun::domain
