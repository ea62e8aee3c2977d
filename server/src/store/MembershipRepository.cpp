/*
 * Stores who belongs to a server, together with their roles, nickname, timeout and bans. standings
 * puts the members' roles together in memory from the owner, the role list, the member rows and
 * the granted roles; members then reads the user data and takes over the roles found there.
 * Leaving and banning delete the granted roles along with the membership. Several methods learn
 * their answer from the affected rows or from a unique key refusing an insert, instead of asking
 * beforehand.
 */
#include "store/MembershipRepository.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/UserRow.hpp"

namespace kestrun::store {
namespace {

// readRole reads these columns by index, so the order here and there must change together. A query
// that uses the list has to give the roles table the alias `r`.
const char* const kRoleColumns =
    "r.id, r.server_id, r.name, r.color, r.permissions, r.position, r.hoist, r.mentionable, r.icon";

// `i` is the index of the role's first column, for rows in which other columns come before it.
model::Role readRole(const RowReader& row, std::size_t i = 0) {
    model::Role role;
    role.id = row.text(i);
    role.server_id = row.text(i + 1);
    role.name = row.text(i + 2);
    role.color = row.text(i + 3);
    role.permissions = row.integer(i + 4);
    role.position = static_cast<int>(row.integer(i + 5));
    role.hoist = row.flag(i + 6);
    role.mentionable = row.flag(i + 7);
    role.icon = row.optionalText(i + 8);
    return role;
}

}  // namespace

std::vector<std::string> MembershipRepository::serverIdsOf(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<std::string>(
            sql, "SELECT server_id FROM members WHERE user_id = :user",
            [](const RowReader& row) { return row.text(0); }, userId);
    });
}

std::vector<std::pair<std::string, model::MemberStanding>> MembershipRepository::standings(
    const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        std::string owner;
        sql << "SELECT owner_id FROM servers WHERE id = :id", soci::use(serverId), soci::into(owner);
        // The server's roles are loaded once and matched in memory below, which saves a query for
        // each member.
        auto allRoles = selectAll<model::Role>(
            sql, std::string("SELECT ") + kRoleColumns + " FROM roles r WHERE r.server_id = :server",
            [](const RowReader& row) { return readRole(row); }, serverId);
        std::vector<std::pair<std::string, model::MemberStanding>> result;
        // Maps a user id to a place in `result`. Places stay valid while the vector grows, which
        // pointers to its elements would not.
        std::map<std::string, std::size_t> index;
        auto everyone =
            std::find_if(allRoles.begin(), allRoles.end(), [](const auto& r) { return r.isEveryone(); });
        soci::rowset<soci::row> members =
            (sql.prepare << "SELECT user_id FROM members WHERE server_id = :server ORDER BY joined_at",
             soci::use(serverId));
        for (const soci::row& row : members) {
            std::string userId = RowReader(row).text(0);
            model::MemberStanding standing{true, userId == owner, {}};
            // The everyone role is given to each member here, ahead of the others, and so needs no
            // row in member_roles. If the server has no such role the list simply starts empty.
            if (everyone != allRoles.end()) standing.roles.push_back(*everyone);
            index[userId] = result.size();
            result.emplace_back(userId, std::move(standing));
        }
        // This query has no ORDER BY, so the roles after the everyone role come in no promised
        // order; a caller that needs them by position must sort them.
        soci::rowset<soci::row> held =
            (sql.prepare << "SELECT user_id, role_id FROM member_roles WHERE server_id = :server",
             soci::use(serverId));
        for (const soci::row& row : held) {
            RowReader reader(row);
            auto member = index.find(reader.text(0));
            std::string roleId = reader.text(1);
            auto role =
                std::find_if(allRoles.begin(), allRoles.end(), [&](const auto& r) { return r.id == roleId; });
            // A grant whose member or role is not among the rows loaded above is passed over.
            if (member != index.end() && role != allRoles.end())
                result[member->second].second.roles.push_back(*role);
        }
        return result;
    });
}

std::vector<model::Member> MembershipRepository::members(const std::string& serverId) {
    std::unordered_map<std::string, std::vector<model::Role>> rolesByUser;
    // The list returned by standings lives until the loop ends, so its role lists can be moved out
    // instead of copied.
    for (auto& [userId, standing] : standings(serverId))
        rolesByUser.emplace(userId, std::move(standing.roles));
    return database_.read([&](soci::session& sql) {
        std::vector<model::Member> result;
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT " + userColumns("u.") +
                        ", m.timeout_until, m.nickname FROM members m JOIN users u ON u.id = m.user_id "
                        "WHERE m.server_id = :server ORDER BY m.joined_at",
             soci::use(serverId));
        for (const soci::row& row : rows) {
            RowReader reader(row);
            // The query puts timeout_until and nickname right behind the user columns, hence the
            // indexes kUserColumnCount and one more. Columns added to the query belong after these
            // two.
            model::Member member{readUser(reader),
                                 {},
                                 reader.optionalText(kUserColumnCount),
                                 reader.optionalText(kUserColumnCount + 1)};
            // Roles come from an earlier, separate read. Looking them up with find leaves a member
            // who was not in that read with an empty list.
            if (auto roles = rolesByUser.find(member.user.id); roles != rolesByUser.end())
                member.roles = std::move(roles->second);
            result.push_back(std::move(member));
        }
        return result;
    });
}

std::optional<std::string> MembershipRepository::timeoutUntil(const std::string& serverId,
                                                              const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        // Somebody who is not a member and a member without a timeout both give no row, and so
        // nullopt. The stored time is not compared with the present, so one that has passed is
        // still returned and the caller must check it.
        return selectOne<std::string>(
            sql,
            "SELECT timeout_until FROM members WHERE server_id = :server AND user_id = :user AND "
            "timeout_until IS NOT NULL",
            [](const RowReader& row) { return row.text(0); }, serverId, userId);
    });
}

bool MembershipRepository::isBanned(const std::string& serverId, const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        int count = 0;
        sql << "SELECT COUNT(*) FROM bans WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId), soci::into(count);
        return count > 0;
    });
}

// Inserts straight away and lets the unique key decide, so two joins at once cannot both succeed.
// A repeated join answers false and leaves the first joined_at as it was. Bans are not looked at
// here; isBanned answers that.
bool MembershipRepository::addMember(const std::string& serverId, const std::string& userId,
                                     const std::string& now) {
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
                soci::use(serverId), soci::use(userId), soci::use(now);
        });
        return true;
    } catch (const soci::soci_error& error) {
        if (isUniqueViolation(error)) return false;
        throw;
    }
}

void MembershipRepository::removeMember(const std::string& serverId, const std::string& userId) {
    database_.write([&](soci::session& sql) {
        // Roles are granted by server and user id alone, so rows left behind would give the user
        // their old roles back on joining again.
        sql << "DELETE FROM member_roles WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        sql << "DELETE FROM members WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
    });
}

bool MembershipRepository::ban(const std::string& serverId, const std::string& userId,
                               const std::string& banId, const std::string& reason, const std::string& now) {
    return database_.write([&](soci::session& sql) {
        // Banning somebody twice only replaces the reason: the first ban keeps its id and
        // created_at, and the new `banId` is not stored.
        sql << "INSERT INTO bans (id, server_id, user_id, reason, created_at) "
               "VALUES (:id, :server, :user, :reason, :created) "
               "ON CONFLICT (server_id, user_id) DO UPDATE SET reason = excluded.reason",
            soci::use(banId), soci::use(serverId), soci::use(userId), soci::use(reason), soci::use(now);
        sql << "DELETE FROM member_roles WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        soci::statement removal =
            (sql.prepare << "DELETE FROM members WHERE server_id = :server AND user_id = :user",
             soci::use(serverId), soci::use(userId));
        removal.execute(true);
        // Tells whether the user was a member at the time. The ban is stored either way, so false
        // is not a failure.
        return removal.get_affected_rows() > 0;
    });
}

void MembershipRepository::setNickname(const std::string& serverId, const std::string& userId,
                                       const std::optional<std::string>& nickname,
                                       const std::optional<std::string>& skeleton) {
    // Name and skeleton are set in one statement so that the skeleton never belongs to an earlier
    // nickname; nullopt for both clears them. A nickname stored without a skeleton is later found
    // by LookAlikeRepository::unfilled.
    database_.write([&](soci::session& sql) {
        sql << "UPDATE members SET nickname = :nickname, nickname_skeleton = :skeleton WHERE server_id = "
               ":server "
               "AND user_id = :user",
            soci::use(nickname), soci::use(skeleton), soci::use(serverId), soci::use(userId);
    });
}

bool MembershipRepository::setTimeout(const std::string& serverId, const std::string& userId,
                                      const std::optional<std::string>& until) {
    return database_.write([&](soci::session& sql) {
        // nullopt writes NULL, which ends the timeout. Rows count as affected when they match,
        // even if the value stays the same, so false means that there is no such member.
        soci::statement update =
            (sql.prepare << "UPDATE members SET timeout_until = :until WHERE server_id = :server AND "
                            "user_id = :user",
             soci::use(until), soci::use(serverId), soci::use(userId));
        update.execute(true);
        return update.get_affected_rows() > 0;
    });
}

std::vector<model::Ban> MembershipRepository::bans(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        // Sorted by name, with the user id deciding between equal names so that the order is the
        // same at each call.
        return selectAll<model::Ban>(
            sql,
            "SELECT b.id, b.user_id, u.username, b.reason FROM bans b JOIN users u ON u.id = b.user_id "
            "WHERE b.server_id = :server ORDER BY u.username, b.user_id",
            [](const RowReader& row) {
                // A ban stored without a reason comes out with an empty text, so the caller has no
                // missing value to handle.
                return model::Ban{row.text(0), row.text(1), row.text(2), row.optionalText(3).value_or("")};
            },
            serverId);
    });
}

// Takes away only the ban; membership and roles deleted by ban do not come back. False means the
// user was not banned.
bool MembershipRepository::unban(const std::string& serverId, const std::string& userId) {
    return database_.write([&](soci::session& sql) {
        soci::statement removal =
            (sql.prepare << "DELETE FROM bans WHERE server_id = :server AND user_id = :user",
             soci::use(serverId), soci::use(userId));
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

}  // namespace kestrun::store
