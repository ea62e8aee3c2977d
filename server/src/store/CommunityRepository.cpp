/*
 * Stores servers together with their members, roles, bans, channels, categories and overwrites,
 * and reads them back as model objects. Methods hand a lambda to database_.read or
 * database_.write; statements that must succeed or fail together share one write lambda. The
 * SELECT lists and the row readers near the top form pairs that agree by column number. Membership
 * is a row in members and granted roles are rows in member_roles, while the everyone role has no
 * such row and is added by standings, from which members takes its roles. Ownership is held in
 * servers.owner_id alone, and createServer and transferOwnership see to it that the owner is also
 * a member.
 */
#include "store/CommunityRepository.hpp"

#include <unordered_map>

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/UserRow.hpp"

namespace kestrun::store {
namespace {

// For queries that name the servers table s; readServer takes the columns by number. The member
// count is worked out per server at reading time, so no stored counter has to follow joins and
// departures. Its inner alias is c because serversOf already joins members as m.
const char* const kServerColumns =
    "s.id, s.name, s.description, s.icon, s.banner, s.banner_height, s.invite_code, s.owner_id, s.is_public, "
    "s.updated_at, (SELECT COUNT(*) FROM members c WHERE c.server_id = s.id)";

model::Server readServer(const RowReader& row) {
    model::Server server;
    server.id = row.text(0);
    server.name = row.text(1);
    server.description = row.text(2);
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

// For queries that name the roles table r, in the order in which readRole counts from its start
// index.
const char* const kRoleColumns =
    "r.id, r.server_id, r.name, r.color, r.permissions, r.position, r.hoist, r.mentionable, r.icon";

// The role's columns begin at i, so a query may put other columns before them. Callers wrap this
// function in a lambda because a default argument is lost when a function is passed by itself.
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

// The order matches the numbers in readChannel. The names carry no table alias, so a join with
// another table that has an id or a name would make them ambiguous.
const char* const kChannelColumns =
    "id, server_id, name, type, category_id, position, topic, slowmode_seconds, is_nsfw, is_announcement, "
    "media_only, user_limit";

model::Channel readChannel(const RowReader& row) {
    model::Channel channel;
    channel.id = row.text(0);
    channel.server_id = row.text(1);
    channel.name = row.text(2);
    // A stored type name that does not parse is read as a text channel instead of failing the
    // query.
    channel.type = model::parseChannelType(row.text(3)).value_or(model::ChannelType::Text);
    channel.category_id = row.optionalText(4);
    channel.position = static_cast<int>(row.integer(5));
    channel.topic = row.text(6);
    channel.slowmode_seconds = static_cast<int>(row.integer(7));
    channel.is_nsfw = row.flag(8);
    channel.is_announcement = row.flag(9);
    channel.media_only = row.flag(10);
    channel.user_limit = static_cast<int>(row.integer(11));
    return channel;
}

// Stores the position it is given: createServer passes channels that already have theirs, while
// createChannel works one out first. It runs on the caller's session and so within the caller's
// transaction.
void insertChannel(soci::session& sql, const model::Channel& channel) {
    std::string type = model::channelTypeName(channel.type);
    // Ints to bind the flags with, kept in variables that outlive the statement, since soci::use
    // holds references.
    int nsfw = channel.is_nsfw, announcement = channel.is_announcement, mediaOnly = channel.media_only;
    sql << "INSERT INTO channels (id, server_id, name, type, category_id, position, topic, slowmode_seconds, "
           "is_nsfw, is_announcement, media_only, user_limit) VALUES (:id, :server, :name, :type, :category, "
           ":position, :topic, :slowmode, :nsfw, :announcement, :media, :limit)",
        soci::use(channel.id), soci::use(channel.server_id), soci::use(channel.name), soci::use(type),
        soci::use(channel.category_id), soci::use(channel.position), soci::use(channel.topic),
        soci::use(channel.slowmode_seconds), soci::use(nsfw), soci::use(announcement), soci::use(mediaOnly),
        soci::use(channel.user_limit);
}

}  // namespace

// Writes the server, its everyone role, the owner's membership and the first channels in one
// transaction, so a failure at any step leaves no half-made server. The server row goes first
// because the rows after it carry its id. The icon and banner are not inserted, whatever the
// argument holds; setServerPicture stores them later.
void CommunityRepository::createServer(const model::Server& server, const model::Role& everyone,
                                       const std::vector<model::Channel>& channels, const std::string& now) {
    database_.write([&](soci::session& sql) {
        int isPublic = server.is_public;
        // created_at takes now, but updated_at takes the server object's own value, so the caller
        // must have filled that in.
        sql << "INSERT INTO servers (id, name, description, banner_height, invite_code, owner_id, is_public, "
               "created_at, updated_at) VALUES (:id, :name, :description, :height, :invite, :owner, :public, "
               ":created, :updated)",
            soci::use(server.id), soci::use(server.name), soci::use(server.description),
            soci::use(server.banner_height), soci::use(server.invite_code), soci::use(server.owner_id),
            soci::use(isPublic), soci::use(now), soci::use(server.updated_at);
        long long permissions = everyone.permissions;
        // The position is fixed at 0 in the statement and everyone.position is not used. Columns
        // left out here, such as hoist and icon, take the table's defaults.
        sql << "INSERT INTO roles (id, server_id, name, color, permissions, position) "
               "VALUES (:id, :server, :name, :color, :permissions, 0)",
            soci::use(everyone.id), soci::use(server.id), soci::use(everyone.name), soci::use(everyone.color),
            soci::use(permissions);
        // Without this row the owner would be missing from serversOf, standings and the member
        // count, which all go by the members table. No member_roles row is needed for the everyone
        // role, as standings adds it.
        sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
            soci::use(server.id), soci::use(server.owner_id), soci::use(now);
        // The channels must already carry this server's id and their positions, since
        // insertChannel writes both as they are.
        for (const auto& channel : channels) insertChannel(sql, channel);
    });
}

// The join picks the servers the user belongs to, while the count inside kServerColumns still
// covers all members of each. Servers come in the order of joining, with the id to settle equal
// times.
std::vector<model::Server> CommunityRepository::serversOf(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Server>(sql,
                                        std::string("SELECT ") + kServerColumns +
                                            " FROM servers s JOIN members m ON m.server_id = s.id "
                                            "WHERE m.user_id = :user ORDER BY m.joined_at, s.id",
                                        readServer, userId);
    });
}

std::optional<model::Server> CommunityRepository::server(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Server>(
            sql, std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.id = :id", readServer,
            serverId);
    });
}

std::optional<model::Server> CommunityRepository::serverByInvite(const std::string& inviteCode) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Server>(
            sql, std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.invite_code = :code",
            readServer, inviteCode);
    });
}

// Reads the members table alone, so it avoids the member count that serversOf works out for each
// server. The order of the ids is not fixed.
std::vector<std::string> CommunityRepository::serverIdsOf(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<std::string>(
            sql, "SELECT server_id FROM members WHERE user_id = :user",
            [](const RowReader& row) { return row.text(0); }, userId);
    });
}

// Builds one entry per member, in the order of joining, from four queries whose results are joined
// in memory. The members are listed first with the everyone role, then the granted roles are added
// to the entries through an index. Loading all roles once spares a query per member.
std::vector<std::pair<std::string, model::MemberStanding>> CommunityRepository::standings(
    const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        // Stays empty when no server has this id, as the query then returns no row to fill it.
        std::string owner;
        sql << "SELECT owner_id FROM servers WHERE id = :id", soci::use(serverId), soci::into(owner);
        auto allRoles = selectAll<model::Role>(
            sql, std::string("SELECT ") + kRoleColumns + " FROM roles r WHERE r.server_id = :server",
            [](const RowReader& row) { return readRole(row); }, serverId);
        std::vector<std::pair<std::string, model::MemberStanding>> result;
        std::map<std::string, std::size_t> index;
        // An iterator into allRoles, which must therefore not be changed until the loops are done.
        // If the server has no such role, it equals end() and the members start with no roles.
        auto everyone =
            std::find_if(allRoles.begin(), allRoles.end(), [](const auto& r) { return r.isEveryone(); });
        soci::rowset<soci::row> members =
            (sql.prepare << "SELECT user_id FROM members WHERE server_id = :server ORDER BY joined_at",
             soci::use(serverId));
        for (const soci::row& row : members) {
            std::string userId = RowReader(row).text(0);
            // Ownership is a comparison with owner_id, not a role, so the owner's roles are
            // gathered like those of other members.
            model::MemberStanding standing{true, userId == owner, {}};
            if (everyone != allRoles.end()) standing.roles.push_back(*everyone);
            // The size before the append is the place the new entry will take: 0 for the first
            // member, 1 for the second. Places stay right when the vector grows, whereas pointers
            // to its entries would not.
            index[userId] = result.size();
            result.emplace_back(userId, std::move(standing));
        }
        // These rows have no fixed order, so neither have a member's roles after the leading
        // everyone role. Callers that need them ranked must sort by position.
        soci::rowset<soci::row> held =
            (sql.prepare << "SELECT user_id, role_id FROM member_roles WHERE server_id = :server",
             soci::use(serverId));
        for (const soci::row& row : held) {
            RowReader reader(row);
            auto member = index.find(reader.text(0));
            std::string roleId = reader.text(1);
            auto role =
                std::find_if(allRoles.begin(), allRoles.end(), [&](const auto& r) { return r.id == roleId; });
            // A grant whose user is not among the members, or whose role is not among the server's
            // roles, is passed over instead of creating an entry.
            if (member != index.end() && role != allRoles.end())
                result[member->second].second.roles.push_back(*role);
        }
        return result;
    });
}

// The highest position comes first and names settle ties, so the everyone role, created at
// position 0, comes after roles with a higher position.
std::vector<model::Role> CommunityRepository::roles(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Role>(
            sql,
            std::string("SELECT ") + kRoleColumns +
                " FROM roles r WHERE r.server_id = :server "
                "ORDER BY r.position DESC, r.name",
            [](const RowReader& row) { return readRole(row); }, serverId);
    });
}

// Combines two reads: standings supplies the roles, and the query below supplies the users with
// their timeout and nickname. The second read decides who is in the result; a user without an
// entry from the first keeps an empty role list.
std::vector<model::Member> CommunityRepository::members(const std::string& serverId) {
    std::unordered_map<std::string, std::vector<model::Role>> rolesByUser;
    // The roles are moved out of a temporary result that nobody else holds, which saves copying
    // each list.
    for (auto& [userId, standing] : standings(serverId))
        rolesByUser.emplace(userId, std::move(standing.roles));
    return database_.read([&](soci::session& sql) {
        std::vector<model::Member> result;
        // The user columns come first and the two member columns right after them. The u. prefix
        // keeps the names apart from those of members.
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT " + userColumns("u.") +
                        ", m.timeout_until, m.nickname FROM members m JOIN users u ON u.id = m.user_id "
                        "WHERE m.server_id = :server ORDER BY m.joined_at",
             soci::use(serverId));
        for (const soci::row& row : rows) {
            RowReader reader(row);
            // readUser takes the columns from 0, so timeout_until stands at kUserColumnCount and
            // nickname one further. A change to the user columns must keep that constant in step,
            // or both would be read from the wrong place.
            model::Member member{readUser(reader),
                                 {},
                                 reader.optionalText(kUserColumnCount),
                                 reader.optionalText(kUserColumnCount + 1)};
            // Moving empties the map's entry, which is fine because a user has one members row per
            // server and is looked up once.
            if (auto roles = rolesByUser.find(member.user.id); roles != rolesByUser.end())
                member.roles = std::move(roles->second);
            result.push_back(std::move(member));
        }
        return result;
    });
}

// An empty result means either that no timeout is set or that the user is no member. The time is
// returned even when it has passed, so the caller must compare it with the present. The NULL test
// in the query lets the reader use text(), which is for columns that hold a value.
std::optional<std::string> CommunityRepository::timeoutUntil(const std::string& serverId,
                                                             const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<std::string>(
            sql,
            "SELECT timeout_until FROM members WHERE server_id = :server AND user_id = :user AND "
            "timeout_until IS NOT NULL",
            [](const RowReader& row) { return row.text(0); }, serverId, userId);
    });
}

bool CommunityRepository::isBanned(const std::string& serverId, const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        // COUNT returns a row even when nothing matches, so a user without a ban gives 0 and the
        // answer false.
        int count = 0;
        sql << "SELECT COUNT(*) FROM bans WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId), soci::into(count);
        return count > 0;
    });
}

// Returns false when the user is already a member, and the first joining time then stays. It does
// not look at bans, so the caller has to ask isBanned before.
bool CommunityRepository::addMember(const std::string& serverId, const std::string& userId,
                                    const std::string& now) {
    // The insert itself tells whether the user is a member; a query beforehand could be outdated
    // by the time of the insert. The catch stands outside write, so the failure first passes
    // through write as an exception.
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
                soci::use(serverId), soci::use(userId), soci::use(now);
        });
        return true;
    } catch (const soci::soci_error& error) {
        // Just the duplicate row counts as an answer; any other database error goes on to the
        // caller.
        if (isUniqueViolation(error)) return false;
        throw;
    }
}

// Does nothing, without an error, when the user is not a member.
void CommunityRepository::removeMember(const std::string& serverId, const std::string& userId) {
    database_.write([&](soci::session& sql) {
        // The granted roles go with the membership. Rows left behind would be matched again by
        // standings if the user rejoined, and the old roles would be back.
        sql << "DELETE FROM member_roles WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        sql << "DELETE FROM members WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
    });
}

// Records the ban and ends the membership in one transaction, so there is no moment with a ban and
// a remaining member. Returns whether the user was a member; someone who never joined can be
// banned too, and the result is then false although the ban stands.
bool CommunityRepository::ban(const std::string& serverId, const std::string& userId,
                              const std::string& banId, const std::string& reason, const std::string& now) {
    return database_.write([&](soci::session& sql) {
        // A second ban of the same user replaces the reason alone: the first ban's id and creation
        // time stay, and the new banId is not stored.
        sql << "INSERT INTO bans (id, server_id, user_id, reason, created_at) "
               "VALUES (:id, :server, :user, :reason, :created) "
               "ON CONFLICT (server_id, user_id) DO UPDATE SET reason = excluded.reason",
            soci::use(banId), soci::use(serverId), soci::use(userId), soci::use(reason), soci::use(now);
        sql << "DELETE FROM member_roles WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        // A statement object is used because the number of deleted rows is asked for afterwards,
        // which the one-line form does not give.
        soci::statement removal =
            (sql.prepare << "DELETE FROM members WHERE server_id = :server AND user_id = :user",
             soci::use(serverId), soci::use(userId));
        // The argument true makes SOCI pass the bound values and run the statement at once.
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

// Both columns are set in one statement so that the skeleton always belongs to the nickname stored
// beside it. An empty optional stores NULL, which clears the nickname. A user who is no member
// matches no row, and the call ends quietly.
void CommunityRepository::setNickname(const std::string& serverId, const std::string& userId,
                                      const std::optional<std::string>& nickname,
                                      const std::optional<std::string>& skeleton) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE members SET nickname = :nickname, nickname_skeleton = :skeleton WHERE server_id = "
               ":server "
               "AND user_id = :user",
            soci::use(nickname), soci::use(skeleton), soci::use(serverId), soci::use(userId);
    });
}

// Returns one flat list for the server. A position is counted within a category, so channels of
// different categories with the same position stand next to each other, ordered by name.
std::vector<model::Channel> CommunityRepository::channels(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Channel>(
            sql,
            std::string("SELECT ") + kChannelColumns +
                " FROM channels WHERE server_id = :server ORDER BY position, name",
            readChannel, serverId);
    });
}

std::vector<model::Category> CommunityRepository::categories(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Category>(
            sql,
            "SELECT id, server_id, name, position FROM categories WHERE server_id = :server ORDER BY "
            "position",
            [](const RowReader& row) {
                return model::Category{row.text(0), row.text(1), row.text(2),
                                       static_cast<int>(row.integer(3))};
            },
            serverId);
    });
}

std::optional<model::Channel> CommunityRepository::channel(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Channel>(
            sql, std::string("SELECT ") + kChannelColumns + " FROM channels WHERE id = :id", readChannel,
            channelId);
    });
}

std::optional<model::Category> CommunityRepository::category(const std::string& categoryId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Category>(
            sql, "SELECT id, server_id, name, position FROM categories WHERE id = :id",
            [](const RowReader& row) {
                return model::Category{row.text(0), row.text(1), row.text(2),
                                       static_cast<int>(row.integer(3))};
            },
            categoryId);
    });
}

// The order of the overwrites is not fixed, and an unknown channel gives an empty list just as a
// channel without overwrites does.
std::vector<model::PermissionOverwrite> CommunityRepository::overwrites(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::PermissionOverwrite>(
            sql,
            "SELECT role_id, allow_bits, deny_bits FROM permission_overwrites WHERE channel_id = :channel",
            [](const RowReader& row) {
                return model::PermissionOverwrite{row.text(0), row.integer(1), row.integer(2)};
            },
            channelId);
    });
}

// Fetches in one query what would otherwise take a call of overwrites for each channel.
std::map<std::string, std::vector<model::PermissionOverwrite>> CommunityRepository::overwritesOfServer(
    const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        std::map<std::string, std::vector<model::PermissionOverwrite>> byChannel;
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT o.channel_id, o.role_id, o.allow_bits, o.deny_bits FROM permission_overwrites o "
                    "JOIN channels c ON c.id = o.channel_id WHERE c.server_id = :server",
             soci::use(serverId));
        for (const soci::row& row : rows) {
            RowReader reader(row);
            // The first overwrite of a channel creates its list. A channel without overwrites gets
            // no key, so callers should use find rather than at.
            byChannel[reader.text(0)].push_back({reader.text(1), reader.integer(2), reader.integer(3)});
        }
        return byChannel;
    });
}

// Finds the position and inserts the row in one transaction; the position in the argument is
// ignored, and the returned copy holds the one that was stored.
model::Channel CommunityRepository::createChannel(model::Channel channel) {
    return database_.write([&](soci::session& sql) {
        std::optional<int> next;
        // Needed because a comparison with NULL is never true in SQL. For a channel in a category
        // the flag is 0 and just that category counts; without a category it is 1 and the channels
        // with a NULL category count.
        int uncategorised = channel.category_id ? 0 : 1;
        sql << "SELECT MAX(position) + 1 FROM channels WHERE server_id = :server AND "
               "(category_id = :category OR (category_id IS NULL AND :nocategory = 1))",
            soci::use(channel.server_id), soci::use(channel.category_id), soci::use(uncategorised),
            soci::into(next);
        // The query gives NULL when the group has no channels, hence 0 for the first. After
        // positions 0 and 2 the next is 3.
        channel.position = next.value_or(0);
        insertChannel(sql, channel);
        return channel;
    });
}

void CommunityRepository::deleteChannel(const std::string& channelId) {
    // The foreign keys cascade from the channel to its messages, their attachments, reactions, polls,
    // bookmarks and reports, and to the channel's overwrites and mutes.
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM channels WHERE id = :id", soci::use(channelId); });
}

// Like createChannel, it replaces the caller's position with the next free place at the end, here
// counted over the server's categories, and starts at 0.
model::Category CommunityRepository::createCategory(model::Category category) {
    return database_.write([&](soci::session& sql) {
        std::optional<int> next;
        sql << "SELECT MAX(position) + 1 FROM categories WHERE server_id = :server",
            soci::use(category.server_id), soci::into(next);
        category.position = next.value_or(0);
        sql << "INSERT INTO categories (id, server_id, name, position) VALUES (:id, :server, :name, "
               ":position)",
            soci::use(category.id), soci::use(category.server_id), soci::use(category.name),
            soci::use(category.position);
        return category;
    });
}

// Leaves type, category and position alone, so saving settings cannot undo a move made by
// placeChannels in the meantime. The flags are copied to ints for binding.
void CommunityRepository::updateChannelSettings(const model::Channel& channel) {
    database_.write([&](soci::session& sql) {
        int nsfw = channel.is_nsfw, announcement = channel.is_announcement, mediaOnly = channel.media_only;
        sql << "UPDATE channels SET name = :name, topic = :topic, slowmode_seconds = :slowmode, is_nsfw = "
               ":nsfw, "
               "is_announcement = :announcement, media_only = :media, user_limit = :limit WHERE id = :id",
            soci::use(channel.name), soci::use(channel.topic), soci::use(channel.slowmode_seconds),
            soci::use(nsfw), soci::use(announcement), soci::use(mediaOnly), soci::use(channel.user_limit),
            soci::use(channel.id);
    });
}

// All moves share one transaction, so readers do not see a half-sorted list. Nothing here compares
// the positions with each other or checks that the channels belong to one server; that is left to
// the caller.
void CommunityRepository::placeChannels(const std::vector<model::ChannelPlace>& places) {
    database_.write([&](soci::session& sql) {
        for (const auto& place : places) {
            sql << "UPDATE channels SET position = :position, category_id = :category WHERE id = :id",
                soci::use(place.position), soci::use(place.category_id), soci::use(place.id);
        }
    });
}

// Rewrites positions in one transaction. Categories that are not in the list keep theirs, so a
// partial list can leave two with the same position.
void CommunityRepository::placeCategories(const std::vector<model::CategoryPlace>& places) {
    database_.write([&](soci::session& sql) {
        for (const auto& place : places) {
            sql << "UPDATE categories SET position = :position WHERE id = :id", soci::use(place.position),
                soci::use(place.id);
        }
    });
}

// The flag is stored as 0 or 1, hence the comparison with 1. The whole list is returned without a
// limit, and servers with equal names have no fixed order.
std::vector<model::Server> CommunityRepository::publicServers() {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Server>(
            sql,
            std::string("SELECT ") + kServerColumns + " FROM servers s WHERE s.is_public = 1 ORDER BY s.name",
            readServer);
    });
}

void CommunityRepository::setPublic(const std::string& serverId, bool isPublic,
                                    const std::string& updatedAt) {
    database_.write([&](soci::session& sql) {
        // An int copy, as the column holds a number and soci::use needs a variable to refer to.
        int flag = isPublic;
        sql << "UPDATE servers SET is_public = :flag, updated_at = :updated WHERE id = :id", soci::use(flag),
            soci::use(updatedAt), soci::use(serverId);
    });
}

// An empty until stores NULL and so lifts the timeout, which timeoutUntil then reports as none.
// Returns false when the user is not a member, since no row matched; setting the same time again
// still counts as a matched row.
bool CommunityRepository::setTimeout(const std::string& serverId, const std::string& userId,
                                     const std::optional<std::string>& until) {
    return database_.write([&](soci::session& sql) {
        soci::statement update =
            (sql.prepare << "UPDATE members SET timeout_until = :until WHERE server_id = :server AND "
                            "user_id = :user",
             soci::use(until), soci::use(serverId), soci::use(userId));
        update.execute(true);
        return update.get_affected_rows() > 0;
    });
}

// The join adds the user's current name to each ban, and a ban whose user has no row in users
// would not be listed. The user id settles the order of equal names.
std::vector<model::Ban> CommunityRepository::bans(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Ban>(
            sql,
            "SELECT b.id, b.user_id, u.username, b.reason FROM bans b JOIN users u ON u.id = b.user_id "
            "WHERE b.server_id = :server ORDER BY u.username, b.user_id",
            [](const RowReader& row) {
                // A ban stored with a NULL reason is given an empty text, so callers need not tell
                // the two apart.
                return model::Ban{row.text(0), row.text(1), row.text(2), row.optionalText(3).value_or("")};
            },
            serverId);
    });
}

// Returns false when there was no ban to lift. Membership and roles are not restored, as ban
// deleted them; the user has to join again.
bool CommunityRepository::unban(const std::string& serverId, const std::string& userId) {
    return database_.write([&](soci::session& sql) {
        soci::statement removal =
            (sql.prepare << "DELETE FROM bans WHERE server_id = :server AND user_id = :user",
             soci::use(serverId), soci::use(userId));
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

// Writes all three values each time, so the caller must fill in the current value of whatever is
// not to change. The pictures, the invite code and the public flag have their own ways in and are
// not touched.
void CommunityRepository::updateServer(const std::string& serverId, const model::ServerChanges& changes,
                                       const std::string& updatedAt) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE servers SET name = :name, description = :description, banner_height = :height, "
               "updated_at = :updated WHERE id = :id",
            soci::use(changes.name), soci::use(changes.description), soci::use(changes.banner_height),
            soci::use(updatedAt), soci::use(serverId);
    });
}

// A column name cannot be bound as a parameter, so one of two complete statements is chosen. Any
// name other than "banner" selects the icon.
void CommunityRepository::setServerPicture(const std::string& serverId, const std::string& column,
                                           const std::string& path, const std::string& updatedAt) {
    // The column is one of two fixed names, never a client's text.
    const char* statement = column == "banner"
                                ? "UPDATE servers SET banner = :path, updated_at = :updated WHERE id = :id"
                                : "UPDATE servers SET icon = :path, updated_at = :updated WHERE id = :id";
    database_.write([&](soci::session& sql) {
        sql << statement, soci::use(path), soci::use(updatedAt), soci::use(serverId);
    });
}

// Deletes the servers row alone; what happens to the server's members, roles and channels rests on
// the foreign keys of the schema. An unknown id changes nothing.
void CommunityRepository::deleteServer(const std::string& serverId) {
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM servers WHERE id = :id", soci::use(serverId); });
}

// Makes the user the owner, whatever their standing was: a ban is lifted and a missing membership
// is added in the same transaction. The former owner stays a member with the roles granted before.
void CommunityRepository::transferOwnership(const std::string& serverId, const std::string& userId,
                                            const std::string& now) {
    database_.write([&](soci::session& sql) {
        // Lifted first, so that the new owner is not both a member and banned.
        sql << "DELETE FROM bans WHERE server_id = :server AND user_id = :user", soci::use(serverId),
            soci::use(userId);
        int members = 0;
        sql << "SELECT COUNT(*) FROM members WHERE server_id = :server AND user_id = :user",
            soci::into(members), soci::use(serverId), soci::use(userId);
        // Inserting without this test would break the unique key for someone who is already a
        // member and fail the whole transfer. An existing member keeps the old joining time.
        if (members == 0) {
            sql << "INSERT INTO members (server_id, user_id, joined_at) VALUES (:server, :user, :joined)",
                soci::use(serverId), soci::use(userId), soci::use(now);
        }
        // Ownership changes with this one column, which standings compares with each member's id,
        // so no role has to be moved.
        sql << "UPDATE servers SET owner_id = :user WHERE id = :server", soci::use(userId),
            soci::use(serverId);
    });
}

}  // namespace kestrun::store
