/*
 * Holds the SQL for server rows, with each method doing its work inside one read or write call on
 * the database. The reading methods share one column list and one row reader, so their results are
 * filled in the same way. Creating a server and handing it to a new owner take several statements
 * in a fixed order, all on the session of a single write call. Membership lives in its own table,
 * which is why both of them also see to the owner's member row.
 */
#include "store/ServerRepository.hpp"

#include "store/ChannelRow.hpp"
#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {
namespace {

// The order of these columns is a contract with readServer, which reads them by position. A query
// using them must name the servers table `s`. The member count is a subquery with its own alias,
// so the join on one user's membership in serversOf does not reduce it to 1.
const char* const kServerColumns =
    "s.id, s.name, s.description, s.icon, s.banner, s.banner_height, s.invite_code, s.owner_id, s.is_public, "
    "s.updated_at, (SELECT COUNT(*) FROM members c WHERE c.server_id = s.id)";

// Positions 0 to 10 follow kServerColumns. A column added in the middle shifts all later ones, so
// both places must change together.
model::Server readServer(const RowReader& row) {
    model::Server server;
    server.id = row.text(0);
    server.name = row.text(1);
    server.description = row.text(2);
    // Icon and banner are read as optional because createServer stores neither; setServerPicture
    // fills them later.
    server.icon = row.optionalText(3);
    server.banner = row.optionalText(4);
    server.banner_height = static_cast<int>(row.integer(5));
    server.invite_code = row.text(6);
    server.owner_id = row.text(7);
    server.is_public = row.flag(8);
    server.updated_at = row.text(9);
    server.member_count = static_cast<int>(row.integer(10));
    return server;
}

}  // namespace

void ServerRepository::createServer(const model::Server& server, const model::Role& everyone,
                                    const std::vector<model::Channel>& channels, const std::string& now) {
    database_.write([&](soci::session& sql) {
        // The flag is bound as an integer, 0 or 1, which is what publicServers compares with.
        // soci::use keeps a reference, so the variable has to outlive the statement.
        int isPublic = server.is_public;
        // The server row goes in first, because the role, member and channel rows that follow
        // refer to its id.
        sql << "INSERT INTO servers (id, name, description, banner_height, invite_code, owner_id, is_public, "
               "created_at, updated_at) VALUES (:id, :name, :description, :height, :invite, :owner, :public, "
               ":created, :updated)",
            soci::use(server.id), soci::use(server.name), soci::use(server.description),
            soci::use(server.banner_height), soci::use(server.invite_code), soci::use(server.owner_id),
            soci::use(isPublic), soci::use(now), soci::use(server.updated_at);
        // Copied into a variable of the type to be bound. The everyone role takes the fixed
        // position 0.
        long long permissions = everyone.permissions;
        sql << "INSERT INTO roles (id, server_id, name, color, permissions, position) "
               "VALUES (:id, :server, :name, :color, :permissions, 0)",
            soci::use(everyone.id), soci::use(server.id), soci::use(everyone.name), soci::use(everyone.color),
            soci::use(permissions);
        // Without this row the owner would not find the new server through serversOf, which goes
        // by membership and not by owner_id. The joining time equals the server's creation time.
        sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
            soci::use(server.id), soci::use(server.owner_id), soci::use(now);
        // The channels use the same session and so belong to the same write; an empty list simply
        // adds none.
        for (const auto& channel : channels) insertChannel(sql, channel);
    });
}

std::vector<model::Server> ServerRepository::serversOf(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        // The id breaks ties, so servers joined at the same recorded time keep a steady order
        // between calls.
        return selectAll<model::Server>(sql,
                                        std::string("SELECT ") + kServerColumns +
                                            " FROM servers s JOIN members m ON m.server_id = s.id "
                                            "WHERE m.user_id = :user ORDER BY m.joined_at, s.id",
                                        readServer, userId);
    });
}

std::optional<model::Server> ServerRepository::server(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Server>(
            sql, std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.id = :id", readServer,
            serverId);
    });
}

std::optional<model::Server> ServerRepository::serverByInvite(const std::string& inviteCode) {
    return database_.read([&](soci::session& sql) {
        // Looks only at the code now stored in the row, so a code replaced by setInviteCode finds
        // nothing.
        return selectOne<model::Server>(
            sql, std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.invite_code = :code",
            readServer, inviteCode);
    });
}

std::vector<model::Server> ServerRepository::publicServers() {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Server>(
            sql,
            std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.is_public = 1 ORDER BY s.name",
            readServer);
    });
}

void ServerRepository::setPublic(const std::string& serverId, bool isPublic, const std::string& updatedAt) {
    database_.write([&](soci::session& sql) {
        // Bound as an integer 0 or 1, as in createServer.
        int flag = isPublic;
        sql << "UPDATE servers SET is_public = :flag, updated_at = :updated WHERE id = :id", soci::use(flag),
            soci::use(updatedAt), soci::use(serverId);
    });
}

void ServerRepository::updateServer(const std::string& serverId, const model::ServerChanges& changes,
                                    const std::string& updatedAt) {
    database_.write([&](soci::session& sql) {
        // All three settings are overwritten, so `changes` must also carry the values that are
        // meant to stay as they are. An unknown id matches no row and is not reported.
        sql << "UPDATE servers SET name = :name, description = :description, banner_height = :height, "
               "updated_at = :updated WHERE id = :id",
            soci::use(changes.name), soci::use(changes.description), soci::use(changes.banner_height),
            soci::use(updatedAt), soci::use(serverId);
    });
}

void ServerRepository::setInviteCode(const std::string& serverId, const std::string& inviteCode,
                                     const std::string& updatedAt) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE servers SET invite_code = :code, updated_at = :updated WHERE id = :id",
            soci::use(inviteCode), soci::use(updatedAt), soci::use(serverId);
    });
}

// A column name cannot be bound as a parameter, so the choice is between two complete statements.
// Both have the same placeholders in the same order, which lets one list of values serve either.
// Any `column` other than "banner" sets the icon.
void ServerRepository::setServerPicture(const std::string& serverId, const std::string& column,
                                        const std::string& path, const std::string& updatedAt) {
    // The column is one of two fixed names, never a client's text.
    const char* statement = column == "banner"
                                ? "UPDATE servers SET banner = :path, updated_at = :updated WHERE id = :id"
                                : "UPDATE servers SET icon = :path, updated_at = :updated WHERE id = :id";
    database_.write([&](soci::session& sql) {
        sql << statement, soci::use(path), soci::use(updatedAt), soci::use(serverId);
    });
}

void ServerRepository::deleteServer(const std::string& serverId) {
    // Only the server's own row is named; an unknown id deletes nothing and is not reported.
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM servers WHERE id = :id", soci::use(serverId); });
}

void ServerRepository::transferOwnership(const std::string& serverId, const std::string& userId,
                                         const std::string& now) {
    database_.write([&](soci::session& sql) {
        // Deletes nothing when the user is not banned.
        sql << "DELETE FROM bans WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        int members = 0;
        // An existing membership is left alone, so its joined_at, and with it the server's place
        // in the user's serversOf list, stays the same.
        sql << "SELECT COUNT(*) FROM members WHERE server_id = :server AND user_id = :user",
            soci::into(members), soci::use(serverId), soci::use(userId);
        if (members == 0) {
            sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
                soci::use(serverId), soci::use(userId), soci::use(now);
        }
        // Comes last, when the new owner is sure to have a member row. The former owner's member
        // row is not touched.
        sql << "UPDATE servers SET owner_id = :user WHERE id = :server", soci::use(userId),
            soci::use(serverId);
    });
}

}  // namespace kestrun::store
