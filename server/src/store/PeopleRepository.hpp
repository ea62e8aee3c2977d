#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/People.hpp"
#include "model/User.hpp"

namespace kestrun::store {

class Database;

// How users stand to each other: friendships and requests, blocks, private notes, and each user's settings.
class PeopleRepository {
  public:
    explicit PeopleRepository(Database& database) : database_(database) {}

    // The id of the user whose case-folded name is `usernameKey`.
    std::optional<std::string> userIdByNameKey(const std::string& usernameKey);

    std::vector<model::Friendship> friendships(const std::string& userId);
    std::optional<model::FriendshipRow> friendship(const std::string& id);
    std::optional<model::FriendshipRow> friendshipBetween(const std::string& userId,
                                                          const std::string& otherId);
    // False when the pair has a friendship or request already (someone was quicker).
    bool insertFriendship(const model::FriendshipRow& friendship, const std::string& createdAt);
    void acceptFriendship(const std::string& id);
    void deleteFriendship(const std::string& id);

    std::vector<model::BlockedUser> blocks(const std::string& blockerId);
    // Blocks and ends any friendship or request between the two; blocking twice keeps the first block.
    void block(const std::string& blockerId, const std::string& blockedId, const std::string& now);
    void unblock(const std::string& blockerId, const std::string& blockedId);
    bool blocks(const std::string& blockerId, const std::string& blockedId);

    std::optional<std::string> note(const std::string& writerId, const std::string& subjectId);
    // An empty note removes the stored one.
    void setNote(const std::string& writerId, const std::string& subjectId, const std::string& note,
                 const std::string& now);

    model::UserSettings settings(const std::string& userId);
    // Writes only the fields the patch names, in one statement: two changes of different fields at once
    // both stay.
    void changeSettings(const std::string& userId, const model::SettingsPatch& patch);
    // The users who show themselves as offline to others.
    std::set<std::string> hiddenUserIds();

    // Everyone the user has a direct conversation with.
    std::vector<std::string> conversationPartners(const std::string& userId);
    // The conversation partners neither of whom blocked the other.
    std::vector<std::string> unblockedConversationPartners(const std::string& userId);

    // The forms of a new user name: the unique case-folded key and the look-alike skeleton.
    struct NameForms {
        std::string key;
        std::string skeleton;
    };
    // Sets the columns (fixed names of the users table) to the values, and the end of the status line when
    // `statusLineEnd` is given. False when the new name is taken; nothing changes then.
    bool updateUser(const std::string& userId,
                    const std::vector<std::pair<std::string, std::optional<std::string>>>& columns,
                    const std::optional<NameForms>& newName,
                    const std::optional<std::optional<std::string>>& statusLineEnd);
    // Sets the avatar or banner; returns the path it had.
    std::optional<std::string> setPicture(const std::string& userId, bool banner, const std::string& path);
    // Clears the status lines whose end has come; returns whose they were.
    std::vector<std::string> endStatusLines(const std::string& now);
    // Whether any stored record still names this upload path.
    bool uploadInUse(const std::string& path);

  private:
    Database& database_;
};

}  // namespace kestrun::store
