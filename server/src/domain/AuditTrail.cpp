/*
 * Turns an action into one stored entry with a fresh UUID, the action's key as text, the details
 * serialized to JSON and the current time, and reads the newest entries back.
 */
#include "domain/AuditTrail.hpp"

#include <boost/json/serialize.hpp>

#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"

namespace kestrun::domain {

void AuditTrail::record(const std::string& serverId, const std::string& actorId, model::AuditAction action,
                        const boost::json::object& details) {
    entries_.record({newUuid(), serverId, actorId, std::string(model::auditActionKey(action)),
                     boost::json::serialize(details), isoTimestamp()});
}

std::vector<model::AuditEntry> AuditTrail::newest(const std::string& serverId, int limit) {
    return entries_.newest(serverId, limit);
}

}  // namespace kestrun::domain
