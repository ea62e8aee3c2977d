#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrun::store {

class Database;

enum class TokenPurpose { PasswordReset, EmailChange };

// Why a single-use token could or could not be redeemed.
enum class Redemption { Done, Unknown, Expired, AlreadyUsed, EmailTaken };

// The outcome of a password reset, and whose password it set when it was done.
struct PasswordReset {
    Redemption outcome = Redemption::Unknown;
    std::string userId;
};

// Single-use tokens sent by mail, kept only as hashes. Times are Unix seconds.
class AccountTokenRepository {
  public:
    explicit AccountTokenRepository(Database& database) : database_(database) {}

    // Replaces the user's unused tokens of the same purpose, so only the newest link works.
    void create(const std::string& tokenHash, TokenPurpose purpose, const std::string& userId,
                const std::optional<std::string>& newEmail, std::int64_t expiresAt);

    // In one transaction: marks the token used, sets the password, ends every session of the user and drops
    // the user's unconfirmed e-mail changes.
    PasswordReset redeemPasswordReset(const std::string& tokenHash, const std::string& passwordHash,
                                      std::int64_t now);

    // In one transaction: marks the token used and moves the user to the new address.
    Redemption redeemEmailChange(const std::string& tokenHash, std::int64_t now);

  private:
    Database& database_;
};

}  // namespace kestrun::store
