#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ServerEvent.hpp"

namespace kestrun::store {

class Database;

// A server's planned events and the members interested in each.
class EventRepository {
  public:
    explicit EventRepository(Database& database) : database_(database) {}

    // The server's events, soonest first, as the viewer sees them.
    std::vector<model::ServerEvent> events(const std::string& serverId, const std::string& viewerId);
    std::optional<model::ServerEvent> find(const std::string& serverId, const std::string& eventId,
                                           const std::string& viewerId);
    void insert(const model::ServerEvent& event);
    // False when the server has no such event.
    bool remove(const std::string& serverId, const std::string& eventId);
    // The user counts as interested, once however often asked. False when the event is gone.
    bool addInterest(const std::string& eventId, const std::string& userId);
    void removeInterest(const std::string& eventId, const std::string& userId);
    // Removes the events that ended by `now`, and those without an end that started by `openEndedSince`;
    // answers them.
    std::vector<model::ServerEvent> removeEnded(const std::string& now, const std::string& openEndedSince);

  private:
    Database& database_;
};

}  // namespace kestrun::store
