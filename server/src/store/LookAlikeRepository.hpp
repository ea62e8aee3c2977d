#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrun::store {

class Database;

// The look-alike skeletons of user names and nicknames: who already holds one, and the rows from before
// skeletons were kept. Every lookup goes through an index on the skeleton.
class LookAlikeRepository {
  public:
    explicit LookAlikeRepository(Database& database) : database_(database) {}

    // Whether a user other than `userId` whose name differs from `usernameKey` has this skeleton. The
    // same key is left out: such a name is taken, which the unique key tells in its own words.
    bool usernameTaken(const std::string& skeleton, const std::string& usernameKey,
                       const std::string& userId);

    // Whether a member of a server that `userId` belongs to, other than `userId`, goes by a nickname with
    // this skeleton.
    bool nicknameAroundUser(const std::string& skeleton, const std::string& userId);

    // Whether a member of the server other than `userId` has a user name or nickname with this skeleton.
    bool nameInServer(const std::string& skeleton, const std::string& serverId, const std::string& userId);

    struct Unfilled {
        std::string server_id;  // empty for a user name
        std::string user_id;
        std::string name;
    };
    // Up to `limit` user names, then nicknames, that have no skeleton yet.
    std::vector<Unfilled> unfilled(int limit);
    // Stores the skeletons of rows whose name is still the one they were made of; returns how many.
    std::size_t fill(const std::vector<std::pair<Unfilled, std::string>>& skeletons);

  private:
    Database& database_;
};

}  // namespace kestrun::store
