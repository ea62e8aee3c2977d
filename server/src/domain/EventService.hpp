#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/ServerEvent.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;

// A server's planned events. Members read them and mark their interest; creating one takes
// MANAGE_CHANNELS, and an event is deleted by its creator or by whoever holds that right. Deleted and
// ended events are announced to the change sink.
class EventService {
  public:
    EventService(store::Database& database, AccessGuard& access, ChangeSink& changes);

    std::vector<model::ServerEvent> events(const std::string& userId, const std::string& serverId);
    model::ServerEvent create(const std::string& userId, const std::string& serverId,
                              const model::NewServerEvent& request);
    void remove(const std::string& userId, const std::string& serverId, const std::string& eventId);
    // Both are idempotent: asking twice leaves the user counted once, or not at all.
    void markInterest(const std::string& userId, const std::string& serverId, const std::string& eventId);
    void dropInterest(const std::string& userId, const std::string& serverId, const std::string& eventId);
    // Removes the events that are over and announces each; answers how many.
    std::size_t endPastEvents();

  private:
    model::ServerEvent visibleEvent(const std::string& userId, const std::string& serverId,
                                    const std::string& eventId);
    // The chosen channel: none for an empty id, otherwise a text channel of the server the user sees.
    std::optional<std::string> eventChannel(const std::string& userId, const std::string& serverId,
                                            const std::string& channelId);

    AccessGuard& access_;
    ChangeSink& changes_;
    store::Database& database_;
};

}  // namespace kestrun::domain
