#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrun::store {

class Database;

// A session that has not expired: its user and when it ends.
struct ValidSession {
    std::string userId;
    std::int64_t expiresAt = 0;
};

// Sign-in sessions, found by the hash of their bearer token. Times are Unix seconds.
class SessionRepository {
  public:
    explicit SessionRepository(Database& database) : database_(database) {}

    void create(const std::string& tokenHash, const std::string& userId, std::int64_t createdAt,
                std::int64_t expiresAt);
    // The session, when it has not expired at `now`.
    std::optional<ValidSession> findValid(const std::string& tokenHash, std::int64_t now);
    // Deletes the session; answers its user, or none when no session has this hash.
    std::optional<std::string> remove(const std::string& tokenHash);

  private:
    Database& database_;
};

}  // namespace kestrun::store
