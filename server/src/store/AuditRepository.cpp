/*
 * Appends audit entries and reads them back in two shapes: plain entries with the actor's id, and
 * lines with the actor's present user name joined in. Both readings sort by time and then by id,
 * so entries of the same time keep a fixed order. A separate lookup gives the present names for
 * ids.
 */
#include "store/AuditRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {

void AuditRepository::record(const model::AuditEntry& entry) {
    database_.write([&](soci::session& sql) {
        sql << "INSERT INTO audit_log (id, server_id, actor_id, action, details, created_at) "
               "VALUES (:id, :server, :actor, :action, :details, :at)",
            soci::use(entry.id), soci::use(entry.server_id), soci::use(entry.actor_id),
            soci::use(entry.action), soci::use(entry.details), soci::use(entry.created_at);
    });
}

std::vector<model::AuditEntry> AuditRepository::newest(const std::string& serverId, int limit) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::AuditEntry>(
            sql,
            "SELECT id, server_id, actor_id, action, details, created_at FROM audit_log "
            "WHERE server_id = :server ORDER BY created_at DESC, id DESC LIMIT :limit",
            [](const RowReader& row) {
                // Values are taken by position, so this order must follow the SELECT list. The
                // actor may be NULL and stays optional here.
                return model::AuditEntry{row.text(0), row.text(1), row.optionalText(2),
                                         row.text(3), row.text(4), row.text(5)};
            },
            serverId, limit);
    });
}

std::vector<model::AuditLogLine> AuditRepository::page(const std::string& serverId,
                                                       const std::optional<std::string>& before, int limit) {
    // The LEFT JOIN keeps entries that have no actor or whose user row is gone; an inner join
    // would drop them from the log. The reader below turns the missing name into an empty string.
    const std::string columns =
        "SELECT a.id, a.action, u.username, a.details, a.created_at FROM audit_log a "
        "LEFT JOIN users u ON u.id = a.actor_id WHERE a.server_id = :server ";
    const std::string order = " ORDER BY a.created_at DESC, a.id DESC LIMIT :limit";
    auto read = [](const RowReader& row) {
        return model::AuditLogLine{row.text(0), row.text(1), row.optionalText(2).value_or(""),
                                   row.text(3), row.text(4), {}};
    };
    return database_.read([&](soci::session& sql) {
        if (!before) return selectAll<model::AuditLogLine>(sql, columns + order, read, serverId, limit);
        // The comparison mirrors the ORDER BY, and the two must change together. If `before` has
        // time 10 and id "m", entries of time 9 follow, and of those at time 10 only ids below
        // "m", so no entry is repeated or skipped between pages. The position is looked up from
        // the id inside the query, which is why an id the server does not have matches nothing.
        return selectAll<model::AuditLogLine>(
            sql,
            columns +
                "AND EXISTS (SELECT 1 FROM audit_log b WHERE b.id = :before AND b.server_id = a.server_id "
                "AND (a.created_at < b.created_at OR (a.created_at = b.created_at AND a.id < b.id)))" +
                order,
            read, serverId, *before, limit);
    });
}

// An id missing from the result has no name now, for instance because the thing was deleted;
// callers must expect such gaps.
std::map<std::string, std::string> AuditRepository::currentNames(const std::string& serverId,
                                                                 const std::vector<std::string>& userIds) {
    // Ids are random UUIDs, so one map holds them all; a server's named things are few, read in one go.
    const std::string things =
        "SELECT id, name FROM channels WHERE server_id = :channels "
        "UNION ALL SELECT id, name FROM categories WHERE server_id = :categories "
        "UNION ALL SELECT id, name FROM roles WHERE server_id = :roles "
        "UNION ALL SELECT id, name FROM webhooks WHERE server_id = :webhooks "
        "UNION ALL SELECT id, name FROM server_emojis WHERE server_id = :emojis "
        "UNION ALL SELECT id, name FROM server_stickers WHERE server_id = :stickers";
    using Named = std::pair<std::string, std::string>;
    auto read = [](const RowReader& row) { return Named{row.text(0), row.text(1)}; };
    return database_.read([&](soci::session& sql) {
        std::map<std::string, std::string> names;
        // The server id is passed six times, once for each differently named placeholder above.
        // Another table in the union needs another argument here.
        for (auto& [id, name] :
             selectAll<Named>(sql, things, read, serverId, serverId, serverId, serverId, serverId, serverId))
            names.emplace(std::move(id), std::move(name));
        // One query for each id. A user who is not found is skipped, and an id listed twice leaves
        // the map unchanged, since emplace keeps the entry already there.
        for (const std::string& userId : userIds) {
            auto user = selectOne<Named>(sql, "SELECT id, username FROM users WHERE id = :id", read, userId);
            if (user) names.emplace(std::move(user->first), std::move(user->second));
        }
        return names;
    });
}

}  // namespace kestrun::store
