#pragma once

#include <string>
#include <vector>

#include "model/People.hpp"
#include "model/User.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class ChangeSink;
class UsageLimits;

// How one user stands to others: friendships and their requests, blocks, and private notes. A friendship is
// addressed by its id and only its two users reach it; a note is read and written by its writer alone.
class Relations {
  public:
    // `usage` limits how many friend requests a user sends.
    Relations(store::Database& database, ChangeSink& changes, UsageLimits& usage);

    std::vector<model::Friendship> friendships(const std::string& userId);
    // Asks the user of that name (as typed at sign-in: letter case does not matter). When that user has
    // already asked, the two are friends at once.
    void requestFriendship(const model::User& user, const std::string& username);
    // Only the addressee of a pending request accepts it.
    void acceptFriendship(const std::string& userId, const std::string& friendshipId);
    // Either user declines, withdraws or ends it.
    void removeFriendship(const std::string& userId, const std::string& friendshipId);

    std::vector<model::BlockedUser> blockedUsers(const std::string& userId);
    // Also ends any friendship or request between the two.
    void block(const std::string& userId, const std::string& otherId);
    void unblock(const std::string& userId, const std::string& otherId);

    // The writer's note about the subject; empty when there is none.
    std::string note(const std::string& writerId, const std::string& subjectId);
    void setNote(const std::string& writerId, const std::string& subjectId, const std::string& note);

  private:
    void requireUser(const std::string& userId);

    ChangeSink& changes_;
    UsageLimits& usage_;
    store::Database& database_;
};

}  // namespace kestrun::domain
