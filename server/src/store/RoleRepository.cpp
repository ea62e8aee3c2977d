/*
 * Reads and writes roles, the rows that tie them to members, and their per-channel overwrites. The
 * three queries that return roles share one column list and one row reader, and go through the
 * select helpers, which use a compiled statement where the connection has one. Changes run inside
 * a Database write callback, so statements that belong together sit in the same callback. Callers
 * learn of a duplicate or a missing membership from a bool, while other database errors reach them
 * as exceptions.
 */
#include "store/RoleRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {
namespace {

// The order is a contract with readRole, which reads by index: a new column goes at the end of
// both. The r. prefix is needed because memberRoles joins a table that has a server_id of its own.
const char* const kColumns =
    "r.id, r.server_id, r.name, r.color, r.permissions, r.position, r.hoist, r.mentionable, r.icon";

model::Role readRole(const RowReader& row) {
    model::Role role;
    role.id = row.text(0);
    role.server_id = row.text(1);
    role.name = row.text(2);
    role.color = row.text(3);
    role.permissions = row.integer(4);
    role.position = static_cast<int>(row.integer(5));
    role.hoist = row.flag(6);
    role.mentionable = row.flag(7);
    role.icon = row.optionalText(8);
    return role;
}

}  // namespace

// Roles may share a position, since place stores whatever numbers it is given; the name then
// settles the order.
std::vector<model::Role> RoleRepository::roles(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Role>(sql,
                                      std::string("SELECT ") + kColumns +
                                          " FROM roles r WHERE r.server_id = :server "
                                          "ORDER BY r.position DESC, r.name",
                                      readRole, serverId);
    });
}

std::optional<model::Role> RoleRepository::role(const std::string& roleId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Role>(
            sql, std::string("SELECT ") + kColumns + " FROM roles r WHERE r.id = :id", readRole, roleId);
    });
}

model::Role RoleRepository::createAboveEveryone(model::Role role) {
    // Set outside the callback, on the by-value copy, so the inserted row and the returned role
    // agree.
    role.position = 1;
    database_.write([&](soci::session& sql) {
        // Makes room before the insert: positions 0, 1, 2 become 0, 2, 3 and the new role takes 1.
        // Run after the insert, it would push the new role up to 2 as well.
        sql << "UPDATE roles SET position = position + 1 WHERE server_id = :server AND position >= 1",
            soci::use(role.server_id);
        // soci::use keeps a reference to its argument, so the converted values need named
        // variables that live until the statement has run.
        long long permissions = role.permissions;
        int hoist = role.hoist, mentionable = role.mentionable;
        sql << "INSERT INTO roles (id, server_id, name, color, permissions, position, hoist, mentionable, "
               "icon) "
               "VALUES (:id, :server, :name, :color, :permissions, :position, :hoist, :mentionable, :icon)",
            soci::use(role.id), soci::use(role.server_id), soci::use(role.name), soci::use(role.color),
            soci::use(permissions), soci::use(role.position), soci::use(hoist), soci::use(mentionable),
            soci::use(role.icon);
    });
    return role;
}

// An id that matches no row changes nothing and raises no error, so the caller isn't told.
void RoleRepository::update(const model::Role& role) {
    database_.write([&](soci::session& sql) {
        long long permissions = role.permissions;
        int hoist = role.hoist, mentionable = role.mentionable;
        sql << "UPDATE roles SET name = :name, color = :color, permissions = :permissions, hoist = :hoist, "
               "mentionable = :mentionable, icon = :icon WHERE id = :id",
            soci::use(role.name), soci::use(role.color), soci::use(permissions), soci::use(hoist),
            soci::use(mentionable), soci::use(role.icon), soci::use(role.id);
    });
}

void RoleRepository::remove(const std::string& roleId) {
    // The foreign keys cascade to member_roles and permission_overwrites.
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM roles WHERE id = :id", soci::use(roleId); });
}

// Positions are written as given, without a check for gaps or duplicates. Unknown ids are passed
// over silently, and an empty list runs no statement.
void RoleRepository::place(const std::vector<std::pair<std::string, int>>& positions) {
    database_.write([&](soci::session& sql) {
        for (const auto& [id, position] : positions) {
            sql << "UPDATE roles SET position = :position WHERE id = :id", soci::use(position), soci::use(id);
        }
    });
}

// The values bind by position, server first and then user. Both are strings, so swapping them
// would still compile and run but match the wrong rows.
std::vector<model::Role> RoleRepository::memberRoles(const std::string& serverId, const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Role>(sql,
                                      std::string("SELECT ") + kColumns +
                                          " FROM roles r JOIN member_roles m ON m.role_id = r.id "
                                          "WHERE m.server_id = :server AND m.user_id = :user "
                                          "ORDER BY r.position DESC, r.name",
                                      readRole, serverId, userId);
    });
}

bool RoleRepository::give(const std::string& serverId, const std::string& userId, const std::string& roleId) {
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO member_roles (server_id, user_id, role_id) VALUES (:server, :user, :role)",
                soci::use(serverId), soci::use(userId), soci::use(roleId);
        });
        return true;
    } catch (const soci::soci_error& error) {
        // Relies on a unique constraint in the table instead of looking first, so two simultaneous
        // calls can't both report success. Other failures, such as a broken foreign key, are
        // rethrown.
        if (isUniqueViolation(error)) return false;
        throw;
    }
}

bool RoleRepository::take(const std::string& serverId, const std::string& userId, const std::string& roleId) {
    return database_.write([&](soci::session& sql) {
        soci::statement removal =
            (sql.prepare << "DELETE FROM member_roles WHERE server_id = :server AND user_id = :user AND "
                            "role_id = :role",
             soci::use(serverId), soci::use(userId), soci::use(roleId));
        // The statement above is only prepared; this call runs it, and the affected row count then
        // tells whether the member held the role.
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

void RoleRepository::setOverwrite(const std::string& channelId, const model::PermissionOverwrite& overwrite) {
    database_.write([&](soci::session& sql) {
        // No row stands for an overwrite without bits, and deleting one that doesn't exist is
        // harmless. The return below leaves only the callback.
        if (overwrite.allow == 0 && overwrite.deny == 0) {
            sql << "DELETE FROM permission_overwrites WHERE channel_id = :channel AND role_id = :role",
                soci::use(channelId), soci::use(overwrite.role_id);
            return;
        }
        long long allow = overwrite.allow, deny = overwrite.deny;
        // Replaces both bit sets and doesn't merge them: a stored allow of 4 followed by a call
        // with allow 1 leaves 1. The conflict clause needs a unique key over channel and role.
        sql << "INSERT INTO permission_overwrites (channel_id, role_id, allow_bits, deny_bits) "
               "VALUES (:channel, :role, :allow, :deny) ON CONFLICT (channel_id, role_id) "
               "DO UPDATE SET allow_bits = excluded.allow_bits, deny_bits = excluded.deny_bits",
            soci::use(channelId), soci::use(overwrite.role_id), soci::use(allow), soci::use(deny);
    });
}

}  // namespace kestrun::store
