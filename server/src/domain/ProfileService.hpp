#pragma once

#include <set>
#include <string>
#include <vector>

#include "domain/LookAlikeNames.hpp"
#include "model/People.hpp"
#include "model/User.hpp"

namespace kestrun::media {
class UploadStore;
}
namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class ChangeSink;

// A user's own record and settings, and how others see them. Every change of the record is announced, never
// with the e-mail address; a user who hides their presence shows as offline to everyone else.
class ProfileService {
  public:
    enum class Picture { Avatar, Banner };

    ProfileService(store::Database& database, ChangeSink& changes, const media::UploadStore& uploads);

    // Applies the fields sent and answers the whole record.
    model::User update(const model::User& user, const model::ProfilePatch& patch);
    // Another user's record as `viewerId` sees it.
    model::User profile(const std::string& viewerId, const std::string& userId);

    model::UserSettings settings(const std::string& userId);
    model::UserSettings changeSettings(const model::User& user, const model::SettingsPatch& patch);
    bool presenceHidden(const std::string& userId);
    // Who the user is friends with; friends see each other's presence.
    std::vector<std::string> friendIds(const std::string& userId);
    // Who the user has a direct conversation with, unless either blocked the other; they see each
    // other's presence too.
    std::vector<std::string> conversationPartnerIds(const std::string& userId);

    // `path` is a stored upload whose bytes showed a picture. The picture it replaces is removed when
    // nothing else names it any more.
    void setPicture(const model::User& user, Picture picture, const std::string& path);

    // Clears the status lines whose end has come and announces each; returns how many.
    std::size_t endStatusLines();

  private:
    model::User reread(const std::string& userId);
    void announce(const model::User& user, std::vector<std::string> fields);
    // Refuses an item the user does not own or that has no effect for the slot.
    void checkWearable(const std::string& userId, const std::string& slot, const std::string& key);

    ChangeSink& changes_;
    const media::UploadStore& uploads_;
    store::Database& database_;
    LookAlikeNames lookAlikes_;
};

// The users with the status others read: "offline" for those in `hidden`, except for the viewer themself.
std::vector<model::User> withShownPresence(std::vector<model::User> users,
                                           const std::set<std::string>& hidden, const std::string& viewerId);

}  // namespace kestrun::domain
