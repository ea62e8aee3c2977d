#include "domain/AuditLog.hpp"

#include <algorithm>

#include "domain/AccessGuard.hpp"
#include "domain/Permissions.hpp"
#include "store/AuditRepository.hpp"

namespace kestrun::domain {

std::vector<model::AuditLogLine> AuditLog::page(const std::string& userId, const std::string& serverId,
                                                const std::optional<std::string>& before,
                                                std::optional<int> limit) {
    store::AuditRepository entries(database_);
    access_.requireServerRight(serverId, userId, permission::ADMINISTRATOR);
    return entries.page(serverId, before, std::clamp(limit.value_or(kDefaultPage), 1, kLargestPage));
}

}  // namespace kestrun::domain
