#include "domain/AuditTrail.hpp"

#include <boost/json/serialize.hpp>

#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "store/AuditRepository.hpp"

namespace kestrun::domain {

void AuditTrail::record(const std::string& serverId, const std::string& actorId, model::AuditAction action,
                        const boost::json::object& details) {
    store::AuditRepository entries(database_);
    entries.record({newUuid(), serverId, actorId, std::string(model::auditActionKey(action)),
                    boost::json::serialize(details), isoTimestamp()});
}

std::vector<model::AuditEntry> AuditTrail::newest(const std::string& serverId, int limit) {
    store::AuditRepository entries(database_);
    return entries.newest(serverId, limit);
}

}  // namespace kestrun::domain
