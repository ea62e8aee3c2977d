#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "model/AuditAction.hpp"
#include "model/AuditEntry.hpp"
#include "store/AuditRepository.hpp"

namespace kestrun::domain {

// Writes what owners and moderators do into their server's audit log. Every administrative action records
// one entry after it has succeeded: its action, who did it, what it concerned (`details`) and when. The
// details name what the action concerned by id ("userId", "channelId", "roleIds", ...) and by the name it
// had then, so that the log still reads well once the thing is renamed or gone.
class AuditTrail {
  public:
    explicit AuditTrail(store::Database& database) : entries_(database) {}

    void record(const std::string& serverId, const std::string& actorId, model::AuditAction action,
                const boost::json::object& details);
    std::vector<model::AuditEntry> newest(const std::string& serverId, int limit = 100);

  private:
    store::AuditRepository entries_;
};

}  // namespace kestrun::domain
