#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ServerAutomation.hpp"
#include "store/AuditRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;

// Reading a server's audit log, which takes ADMINISTRATOR (the owner holds it): newest first, in pages. The
// stored entries stay as they were written; each line read carries the names that what its details name by
// id ("userId", "channelId", "roleIds", ...) has now, so a renamed channel reads with its new name.
class AuditLog {
  public:
    static constexpr int kDefaultPage = 50;
    static constexpr int kLargestPage = 100;

    AuditLog(store::Database& database, AccessGuard& access) : access_(access), entries_(database) {}

    // `before`: the id of the last entry of the previous page. `limit` is kept within 1 and the largest page.
    std::vector<model::AuditLogLine> page(const std::string& userId, const std::string& serverId,
                                          const std::optional<std::string>& before, std::optional<int> limit);

  private:
    AccessGuard& access_;
    store::AuditRepository entries_;
};

}  // namespace kestrun::domain
