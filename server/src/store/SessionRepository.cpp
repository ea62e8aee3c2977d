/*
 * Stores, finds and deletes sessions by token hash. The caller supplies both the hash and the
 * current time, so nothing here hashes a token or reads a clock.
 */
#include "store/SessionRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {

void SessionRepository::create(const std::string& tokenHash, const std::string& userId,
                               std::int64_t createdAt, std::int64_t expiresAt) {
    database_.write([&](soci::session& sql) {
        sql << "INSERT INTO sessions (token_hash, user_id, created_at, expires_at) "
               "VALUES (:hash, :user, :created, :expires)",
            soci::use(tokenHash), soci::use(userId), soci::use(createdAt), soci::use(expiresAt);
    });
}

std::optional<ValidSession> SessionRepository::findValid(const std::string& tokenHash, std::int64_t now) {
    return database_.read([&](soci::session& sql) {
        // The comparison is strict: a session that expires at 1000 is found at 999 but no longer
        // at 1000. Expired rows are passed over, not deleted.
        return selectOne<ValidSession>(
            sql, "SELECT user_id, expires_at FROM sessions WHERE token_hash = :hash AND expires_at > :now",
            [](const RowReader& row) {
                return ValidSession{row.text(0), row.integer(1)};
            },
            tokenHash, now);
    });
}

std::optional<std::string> SessionRepository::remove(const std::string& tokenHash) {
    return database_.write([&](soci::session& sql) {
        // The user is read before the row is gone. Expiry is not checked, so removing an expired
        // session also answers its user.
        auto userId = selectOne<std::string>(
            sql, "SELECT user_id FROM sessions WHERE token_hash = :hash",
            [](const RowReader& row) { return row.text(0); }, tokenHash);
        if (userId) sql << "DELETE FROM sessions WHERE token_hash = :hash", soci::use(tokenHash);
        return userId;
    });
}

}  // namespace kestrun::store
