/*
 * Finds out whether somebody else already holds a name's skeleton, and supplies skeletons to rows
 * that lack one. The lookups select a constant 1, since only the presence of a row matters. For
 * the rows without one, unfilled hands out a batch and fill takes it back, each row paired with
 * the skeleton the caller made for it. Skeletons are compared here for plain equality.
 */
#include "store/LookAlikeRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {

// Users whose skeleton is still NULL never match, as NULL equals nothing in SQL, so they go
// unnoticed until fill has reached them.
bool LookAlikeRepository::usernameTaken(const std::string& skeleton, const std::string& usernameKey,
                                        const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<int>(
                   sql,
                   "SELECT 1 FROM users WHERE username_skeleton = :skeleton AND username_key <> :key "
                   "AND id <> :id",
                   [](const RowReader&) { return 1; }, skeleton, usernameKey, userId)
            .has_value();
    });
}

// Joins the members table with itself: `own` runs over the user's memberships, `other` over the
// people in those same servers. The user's id is bound twice because `:user` and `:self` are
// separate placeholders.
bool LookAlikeRepository::nicknameAroundUser(const std::string& skeleton, const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<int>(
                   sql,
                   "SELECT 1 FROM members own JOIN members other ON other.server_id = own.server_id "
                   "AND other.nickname_skeleton = :skeleton WHERE own.user_id = :user AND other.user_id <> "
                   ":self",
                   [](const RowReader&) { return 1; }, skeleton, userId, userId)
            .has_value();
    });
}

bool LookAlikeRepository::nameInServer(const std::string& skeleton, const std::string& serverId,
                                       const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        auto byNickname = selectOne<int>(
            sql,
            "SELECT 1 FROM members WHERE server_id = :server AND nickname_skeleton = :skeleton "
            "AND user_id <> :user",
            [](const RowReader&) { return 1; }, serverId, skeleton, userId);
        if (byNickname) return true;
        // User names are not stored per server, so this second search goes through the members
        // table to keep to people of this one.
        return selectOne<int>(
                   sql,
                   "SELECT 1 FROM users u JOIN members m ON m.server_id = :server AND m.user_id = u.id "
                   "WHERE u.username_skeleton = :skeleton AND u.id <> :user",
                   [](const RowReader&) { return 1; }, serverId, skeleton, userId)
            .has_value();
    });
}

std::vector<LookAlikeRepository::Unfilled> LookAlikeRepository::unfilled(int limit) {
    return database_.read([&](soci::session& sql) {
        auto rows = selectAll<Unfilled>(
            sql, "SELECT id, username FROM users WHERE username_skeleton IS NULL LIMIT :limit",
            [](const RowReader& row) {
                // The blank server id marks the row as a user name; fill picks the table to update
                // by it.
                return Unfilled{"", row.text(0), row.text(1)};
            },
            limit);
        // A batch holds one kind of row only. With a limit of 100 and 3 user names left it has 3
        // rows, and nicknames start with the next call, so a short batch does not mean the work is
        // done.
        if (!rows.empty()) return rows;
        // Members without a nickname have nothing to make a skeleton of; without the first
        // condition they would be handed out again and again.
        return selectAll<Unfilled>(
            sql,
            "SELECT server_id, user_id, nickname FROM members "
            "WHERE nickname IS NOT NULL AND nickname_skeleton IS NULL LIMIT :limit",
            [](const RowReader& row) {
                return Unfilled{row.text(0), row.text(1), row.text(2)};
            },
            limit);
    });
}

std::size_t LookAlikeRepository::fill(const std::vector<std::pair<Unfilled, std::string>>& skeletons) {
    return database_.write([&](soci::session& sql) {
        std::size_t filled = 0;
        for (const auto& [row, skeleton] : skeletons) {
            // Only for the name it was made of: its holder may have chosen another one meanwhile.
            auto run = [&](soci::statement update) {
                update.execute(true);
                // A row whose name has changed matches nothing and adds 0, so the result can be
                // smaller than the number of pairs passed in.
                filled += static_cast<std::size_t>(update.get_affected_rows());
            };
            if (row.server_id.empty()) {
                run((sql.prepare << "UPDATE users SET username_skeleton = :skeleton WHERE id = :id "
                                    "AND username = :name",
                     soci::use(skeleton), soci::use(row.user_id), soci::use(row.name)));
            } else {
                run((sql.prepare
                         << "UPDATE members SET nickname_skeleton = :skeleton WHERE server_id = :server "
                            "AND user_id = :user AND nickname = :nickname",
                     soci::use(skeleton), soci::use(row.server_id), soci::use(row.user_id),
                     soci::use(row.name)));
            }
        }
        return filled;
    });
}

}  // namespace kestrun::store
