#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrun::store {

class Database;

// Sign-in sessions, found by the hash of their bearer token. Times are Unix seconds.
class SessionRepository {
  public:
    explicit SessionRepository(Database& database) : database_(database) {}

    void create(const std::string& tokenHash, const std::string& userId, std::int64_t createdAt,
                std::int64_t expiresAt);
    // The user of a session that has not expired at `now`.
    std::optional<std::string> findUserId(const std::string& tokenHash, std::int64_t now);

  private:
    Database& database_;
};

}  // namespace kestrun::store
