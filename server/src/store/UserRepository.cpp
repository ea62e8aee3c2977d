/*
 * Stores user accounts and looks them up. Lookups of a single account go through
 * selectCredentials, while the full list reads the user columns directly. Whether a new account is
 * unique is decided by the database at the insert, not by a check before it.
 */
#include "store/UserRepository.hpp"

#include "store/Database.hpp"
#include "store/UserRow.hpp"

namespace kestrun::store {

// Two sign-ups at the same moment could both pass a check made beforehand, so the insert is simply
// tried and a unique violation is turned into an answer. Any other database error goes on to the
// caller.
UniqueField UserRepository::create(const model::User& user, const std::string& usernameKey,
                                   const std::string& usernameSkeleton, const std::string& passwordHash) {
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO users (id, username, username_key, username_skeleton, email, password_hash, "
                   "status, bio, pronouns, created_at) VALUES (:id, :username, :key, :skeleton, :email, "
                   ":hash, "
                   ":status, :bio, :pronouns, :created)",
                soci::use(user.id), soci::use(user.username), soci::use(usernameKey),
                soci::use(usernameSkeleton), soci::use(user.email), soci::use(passwordHash),
                soci::use(user.status), soci::use(user.bio), soci::use(user.pronouns),
                soci::use(user.created_at);
        });
        return UniqueField::None;
    } catch (const soci::soci_error& error) {
        if (!isUniqueViolation(error)) throw;
        // Tell which field collided; the other insert that won is committed by now.
        return database_.read([&](soci::session& sql) {
            int count = 0;
            // Only the username key is looked up; if it is absent, the collision is put down to
            // the email. When both are taken, the answer is Username.
            sql << "SELECT COUNT(*) FROM users WHERE username_key = :key", soci::use(usernameKey),
                soci::into(count);
            return count > 0 ? UniqueField::Username : UniqueField::Email;
        });
    }
}

std::optional<model::User> UserRepository::findById(const std::string& id) {
    // Loads the full credentials but hands on only their user part.
    auto credentials = findCredentialsById(id);
    if (!credentials) return std::nullopt;
    return credentials->user;
}

std::optional<Credentials> UserRepository::findCredentialsByEmail(const std::string& email) {
    // The column name is a constant, while the value is passed separately.
    return database_.read([&](soci::session& sql) { return selectCredentials(sql, "email", email); });
}

std::optional<Credentials> UserRepository::findCredentialsById(const std::string& id) {
    return database_.read([&](soci::session& sql) { return selectCredentials(sql, "id", id); });
}

bool UserRepository::emailTaken(const std::string& email) {
    return database_.read([&](soci::session& sql) {
        // The answer holds only for this moment: another sign-up may take the address before
        // create runs, which then reports it itself.
        int count = 0;
        sql << "SELECT COUNT(*) FROM users WHERE email = :email", soci::use(email), soci::into(count);
        return count > 0;
    });
}

std::vector<model::User> UserRepository::all() {
    return database_.read([](soci::session& sql) {
        std::vector<model::User> users;
        soci::rowset<soci::row> rows = sql.prepare
                                       << "SELECT " + userColumns() + " FROM users ORDER BY username_key";
        // Each row is turned into a user of its own before the rowset moves on.
        for (const soci::row& row : rows) users.push_back(readUser(RowReader(row)));
        return users;
    });
}

}  // namespace kestrun::store
