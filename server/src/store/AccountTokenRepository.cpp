/*
 * Stores single-use account tokens by hash and redeems them for a password reset or a change of
 * address. Both redeem methods first run claim inside their write transaction and go on only when
 * it answers Done, so the token is used up together with the change it permits, or not at all.
 * Whose account changes, and to which address, comes from the stored row and not from the caller.
 */
#include "store/AccountTokenRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {
namespace {

// Whatever is not PasswordReset becomes "email_change", so a further purpose needs its own branch
// here. The delete in redeemPasswordReset spells that text out and must stay the same as this one.
const char* purposeName(TokenPurpose purpose) {
    return purpose == TokenPurpose::PasswordReset ? "password_reset" : "email_change";
}

struct StoredToken {
    std::string userId;
    std::string newEmail;
    Redemption state = Redemption::Unknown;
};

// Looks the token up and claims it; only a claimed token may change anything.
StoredToken claim(soci::session& sql, const std::string& tokenHash, TokenPurpose purpose, std::int64_t now) {
    // The state stays Unknown until a row is found, which is what the early return below hands
    // back.
    StoredToken token;
    std::string purposeText = purposeName(purpose);
    std::int64_t expiresAt = 0;
    std::optional<std::string> newEmail;
    std::optional<std::int64_t> usedAt;
    // The purpose is part of the lookup, so a hash issued for a password reset is Unknown when it
    // is presented as a change of address.
    sql << "SELECT user_id, new_email, expires_at, used_at FROM account_tokens "
           "WHERE token_hash = :hash AND purpose = :purpose",
        soci::use(tokenHash), soci::use(purposeText), soci::into(token.userId), soci::into(newEmail),
        soci::into(expiresAt), soci::into(usedAt);
    if (!sql.got_data()) return token;
    token.newEmail = newEmail.value_or("");
    // Tested before the expiry, so a token that is both used and expired reports AlreadyUsed.
    if (usedAt) {
        token.state = Redemption::AlreadyUsed;
        return token;
    }
    // The expiry second itself no longer counts: with expiresAt 1000 a token can be claimed at 999
    // and is Expired at 1000.
    if (expiresAt <= now) {
        token.state = Redemption::Expired;
        return token;
    }
    // The condition on used_at is repeated because another claim may have got in after the SELECT.
    // The update that changes one row wins; one that changes none answers AlreadyUsed.
    soci::statement update = (sql.prepare << "UPDATE account_tokens SET used_at = :now "
                                             "WHERE token_hash = :hash AND used_at IS NULL",
                              soci::use(now), soci::use(tokenHash));
    update.execute(true);
    token.state = update.get_affected_rows() == 1 ? Redemption::Done : Redemption::AlreadyUsed;
    return token;
}

}  // namespace

void AccountTokenRepository::create(const std::string& tokenHash, TokenPurpose purpose,
                                    const std::string& userId, const std::optional<std::string>& newEmail,
                                    std::int64_t expiresAt) {
    database_.write([&](soci::session& sql) {
        std::string purposeText = purposeName(purpose);
        // Only the newest link works: one that an older mail still carries must not be redeemed later.
        sql << "DELETE FROM account_tokens WHERE user_id = :user AND purpose = :purpose AND used_at IS NULL",
            soci::use(userId), soci::use(purposeText);
        // Without a new address the column becomes NULL, which claim reads back as an empty
        // string.
        sql << "INSERT INTO account_tokens (token_hash, purpose, user_id, new_email, expires_at) "
               "VALUES (:hash, :purpose, :user, :email, :expires)",
            soci::use(tokenHash), soci::use(purposeText), soci::use(userId), soci::use(newEmail),
            soci::use(expiresAt);
    });
}

PasswordReset AccountTokenRepository::redeemPasswordReset(const std::string& tokenHash,
                                                          const std::string& passwordHash, std::int64_t now) {
    return database_.write([&](soci::session& sql) {
        StoredToken token = claim(sql, tokenHash, TokenPurpose::PasswordReset, now);
        // In these cases claim has changed no row, so there is nothing to undo.
        if (token.state != Redemption::Done) return PasswordReset{token.state, ""};
        sql << "UPDATE users SET password_hash = :hash WHERE id = :id", soci::use(passwordHash),
            soci::use(token.userId);
        sql << "DELETE FROM sessions WHERE user_id = :id", soci::use(token.userId);
        // A pending change of address may have come from whoever the reset locks out.
        sql << "DELETE FROM account_tokens WHERE user_id = :id AND purpose = 'email_change' AND used_at IS "
               "NULL",
            soci::use(token.userId);
        return PasswordReset{Redemption::Done, token.userId};
    });
}

Redemption AccountTokenRepository::redeemEmailChange(const std::string& tokenHash, std::int64_t now) {
    // The try encloses the whole write, so the exception leaves the transaction before it is
    // turned into an answer. Catching it inside the lambda would let the write end normally with
    // the token already marked used.
    try {
        return database_.write([&](soci::session& sql) {
            StoredToken token = claim(sql, tokenHash, TokenPurpose::EmailChange, now);
            if (token.state != Redemption::Done) return token.state;
            sql << "UPDATE users SET email = :email WHERE id = :id", soci::use(token.newEmail),
                soci::use(token.userId);
            return Redemption::Done;
        });
    } catch (const soci::soci_error& error) {
        // Someone registered the address after the link was sent; the rollback leaves the token unused.
        if (isUniqueViolation(error)) return Redemption::EmailTaken;
        throw;
    }
}

}  // namespace kestrun::store
