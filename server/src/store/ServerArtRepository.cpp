/*
 * Keeps emojis and stickers in two tables with the same columns, so most queries are written once
 * and take their table name from tableOf. Reads go through database_.read and changes through
 * database_.write. The counting and name helpers take an open session instead of opening one,
 * which lets insert run the same checks inside its own write that count and nameTaken offer on
 * their own.
 */
#include "store/ServerArtRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"
#include "store/Sequence.hpp"

namespace kestrun::store {
namespace {

// The name is joined into the SQL text because a table name cannot be a bound parameter. It is one
// of two fixed literals; every kind other than Emoji selects the stickers.
std::string tableOf(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji ? "server_emojis" : "server_stickers";
}

// Reads by position, so a query using it must select id, server_id, name and url first, in that
// order. The server's name is left empty; stickersOfMember fills it from a fifth column.
model::ServerArt readArt(const RowReader& row) {
    return {row.text(0), row.text(1), row.text(2), row.text(3), {}};
}

std::size_t countIn(soci::session& sql, const std::string& table, const std::string& serverId) {
    long long count = 0;
    sql << "SELECT COUNT(*) FROM " + table + " WHERE server_id = :server", soci::use(serverId),
        soci::into(count);
    return static_cast<std::size_t>(count);
}

bool nameTakenIn(soci::session& sql, const std::string& table, const std::string& serverId,
                 const std::string& name) {
    long long count = 0;
    sql << "SELECT COUNT(*) FROM " + table + " WHERE server_id = :server AND name = :name",
        soci::use(serverId), soci::use(name), soci::into(count);
    return count > 0;
}

}  // namespace

// The id settles the order of rows with equal sequences, which two processes could produce.
std::vector<model::ServerArt> ServerArtRepository::list(model::ArtKind kind, const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::ServerArt>(sql,
                                           "SELECT id, server_id, name, url FROM " + tableOf(kind) +
                                               " WHERE server_id = :server ORDER BY sequence, id",
                                           readArt, serverId);
    });
}

// Sorting by server_id after joined_at keeps the stickers of two servers joined at the same moment
// from mixing.
std::vector<model::ServerArt> ServerArtRepository::stickersOfMember(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::ServerArt>(
            sql,
            "SELECT st.id, st.server_id, st.name, st.url, sv.name FROM server_stickers st "
            "JOIN members m ON m.server_id = st.server_id AND m.user_id = :user "
            "JOIN servers sv ON sv.id = st.server_id ORDER BY m.joined_at, st.server_id, st.sequence, st.id",
            [](const RowReader& row) {
                model::ServerArt art = readArt(row);
                art.server_name = row.text(4);
                return art;
            },
            userId);
    });
}

std::size_t ServerArtRepository::count(model::ArtKind kind, const std::string& serverId) {
    return database_.read([&](soci::session& sql) { return countIn(sql, tableOf(kind), serverId); });
}

bool ServerArtRepository::nameTaken(model::ArtKind kind, const std::string& serverId,
                                    const std::string& name) {
    return database_.read(
        [&](soci::session& sql) { return nameTakenIn(sql, tableOf(kind), serverId, name); });
}

// The name is checked before the count, so a taken name in a full server answers NameTaken. With
// maxCount 50, a server holding 49 pieces takes one more and a server holding 50 answers Full.
ArtInsert ServerArtRepository::insert(model::ArtKind kind, const model::ServerArt& art,
                                      const std::string& createdBy, const std::string& now,
                                      std::size_t maxCount) {
    const std::string table = tableOf(kind);
    try {
        return database_.write([&](soci::session& sql) {
            if (nameTakenIn(sql, table, art.server_id, art.name)) return ArtInsert::NameTaken;
            if (countIn(sql, table, art.server_id) >= maxCount) return ArtInsert::Full;
            // Drawn after both checks, so a refused piece uses up no number.
            long long sequence = nextSequence();
            sql << "INSERT INTO " + table +
                       " (id, server_id, name, url, created_by, created_at, sequence) "
                       "VALUES (:id, :server, :name, :url, :by, :at, :sequence)",
                soci::use(art.id), soci::use(art.server_id), soci::use(art.name), soci::use(art.url),
                soci::use(createdBy), soci::use(now), soci::use(sequence);
            return ArtInsert::Added;
        });
    } catch (const soci::soci_error& error) {
        // Another upload of the same name came first.
        if (isUniqueViolation(error)) return ArtInsert::NameTaken;
        // Other database errors say nothing about the name and go on to the caller.
        throw;
    }
}

// The row is read before it is deleted, within one write, because the caller gets its content
// back. Matching the server as well as the id means that a piece of another server is neither
// returned nor deleted.
std::optional<model::ServerArt> ServerArtRepository::remove(model::ArtKind kind, const std::string& serverId,
                                                            const std::string& artId) {
    const std::string table = tableOf(kind);
    return database_.write([&](soci::session& sql) {
        auto art = selectOne<model::ServerArt>(
            sql, "SELECT id, server_id, name, url FROM " + table + " WHERE id = :id AND server_id = :server",
            readArt, artId, serverId);
        if (art) {
            sql << "DELETE FROM " + table + " WHERE id = :id AND server_id = :server", soci::use(artId),
                soci::use(serverId);
        }
        return art;
    });
}

// UNION drops duplicates, so a url used by both an emoji and a sticker appears once. The order is
// unspecified. The server id is passed twice, once for each placeholder.
std::vector<std::string> ServerArtRepository::urlsOfServer(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<std::string>(
            sql,
            "SELECT url FROM server_emojis WHERE server_id = :a UNION "
            "SELECT url FROM server_stickers WHERE server_id = :b",
            [](const RowReader& row) { return row.text(0); }, serverId, serverId);
    });
}

}  // namespace kestrun::store
