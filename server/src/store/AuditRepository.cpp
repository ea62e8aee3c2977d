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
                return model::AuditEntry{row.text(0), row.text(1), row.optionalText(2),
                                         row.text(3), row.text(4), row.text(5)};
            },
            serverId, limit);
    });
}

}  // namespace kestrun::store
