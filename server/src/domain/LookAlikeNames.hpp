#pragma once

#include <cstddef>
#include <string>

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

inline constexpr const char* kLookAlikeNameText =
    "Dieser Name ist einem vorhandenen Namen zum Verwechseln ähnlich. Bitte wähle einen anderen.";

// Keeps anyone from posing as someone else with a name that looks the same: a user name must not look
// like another user's name, nor like a nickname in a server its holder belongs to; a nickname must not
// look like the user name or nickname of another member of its server. Names differing only in case
// are the same name already, refused as taken by the unique key, not here.
class LookAlikeNames {
  public:
    explicit LookAlikeNames(store::Database& database) : database_(database) {}

    // Refuses `username` (normalized) for the user `userId` (empty for a new account); returns its skeleton.
    std::string checkUsername(const std::string& username, const std::string& userId);
    // Refuses `nickname` (normalized) for the member `userId` of the server; returns its skeleton.
    std::string checkNickname(const std::string& nickname, const std::string& serverId,
                              const std::string& userId);

    // Computes the skeletons of names stored before they were kept; returns how many it filled.
    std::size_t fillMissing();

  private:
    store::Database& database_;
};

}  // namespace kestrun::domain
