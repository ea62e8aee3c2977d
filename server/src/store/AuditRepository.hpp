#pragma once

#include <string>
#include <vector>

#include "model/AuditEntry.hpp"

namespace kestrun::store {

class Database;

// The audit log of every server.
class AuditRepository {
  public:
    explicit AuditRepository(Database& database) : database_(database) {}

    void record(const model::AuditEntry& entry);
    // The server's newest entries first, at most `limit`.
    std::vector<model::AuditEntry> newest(const std::string& serverId, int limit);

  private:
    Database& database_;
};

}  // namespace kestrun::store
