#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "model/AuditEntry.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

// Writes what owners and moderators do into their server's audit log. Every administrative action records
// one entry after it has succeeded: its action key, who did it, what it concerned (`details`) and when.
class AuditTrail {
  public:
    explicit AuditTrail(store::Database& database) : database_(database) {}

    void record(const std::string& serverId, const std::string& actorId, const std::string& action,
                const boost::json::object& details);
    std::vector<model::AuditEntry> newest(const std::string& serverId, int limit = 100);

  private:
    store::Database& database_;
};

}  // namespace kestrun::domain
