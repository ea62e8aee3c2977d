/*
 * Serves one page of a server's audit log once the guard has let the reader through.
 */
#include "domain/AuditLog.hpp"

#include <algorithm>

#include "domain/AccessGuard.hpp"
#include "domain/Permissions.hpp"

namespace kestrun::domain {

std::vector<model::AuditLogLine> AuditLog::page(const std::string& userId, const std::string& serverId,
                                                const std::optional<std::string>& before,
                                                std::optional<int> limit) {
    access_.requireServerRight(serverId, userId, permission::ADMINISTRATOR);
    // No limit gives 50 entries; 0 or -5 becomes 1, and 500 becomes 100.
    return entries_.page(serverId, before, std::clamp(limit.value_or(kDefaultPage), 1, kLargestPage));
}

}  // namespace kestrun::domain
