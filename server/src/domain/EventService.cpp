/*
 * Checks the caller first, then the values, and only then writes through an EventRepository opened
 * for that call. Calls about one existing event go through visibleEvent, which demands membership
 * and an event of that server before anything else happens. Of the changes made here only removals
 * are published, whether a user asked for them or endPastEvents found the event over, and always
 * after the store has removed the event.
 */
#include "domain/EventService.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/EventRules.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "store/EventRepository.hpp"

namespace kestrun::domain {
namespace {

const char* const kEventNotFound = "Event nicht gefunden.";

}  // namespace

EventService::EventService(store::Database& database, AccessGuard& access, ChangeSink& changes)
    : access_(access), changes_(changes), database_(database) {}

// Membership is demanded before the lookup, so a non-member gets the same refusal whether or not
// the event exists.
model::ServerEvent EventService::visibleEvent(const std::string& userId, const std::string& serverId,
                                              const std::string& eventId) {
    store::EventRepository events(database_);
    access_.requireMember(serverId, userId);
    auto event = events.find(serverId, eventId, userId);
    if (!event) throw Refusal(RefusalKind::NotFound, kEventNotFound);
    return std::move(*event);
}

// Unknown, foreign, non-text and hidden channels share one refusal text, so the answer does not
// reveal that a hidden channel exists. The null test must stay first because the later conditions
// read the channel.
std::optional<std::string> EventService::eventChannel(const std::string& userId, const std::string& serverId,
                                                      const std::string& channelId) {
    if (channelId.empty()) return std::nullopt;
    auto channel = access_.channel(channelId);
    if (!channel || channel->server_id != serverId || channel->type != model::ChannelType::Text ||
        !access_.sees(channelId, userId))
        throw Refusal(RefusalKind::BadRequest, "Wähle einen Textkanal dieses Servers oder keinen Kanal.");
    return channel->id;
}

std::vector<model::ServerEvent> EventService::events(const std::string& userId, const std::string& serverId) {
    store::EventRepository events(database_);
    access_.requireMember(serverId, userId);
    return events.events(serverId, userId);
}

model::ServerEvent EventService::create(const std::string& userId, const std::string& serverId,
                                        const model::NewServerEvent& request) {
    store::EventRepository events(database_);
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    model::ServerEvent event;
    event.name = eventName(request.name);
    event.description = eventDescription(request.description);
    // The times come back in the store's own form, which endPastEvents relies on when it compares
    // them with isoTimestamp values.
    EventTimes times = eventTimes(request.start_time, request.end_time, std::chrono::system_clock::now());
    event.start_time = std::move(times.start);
    event.end_time = std::move(times.end);
    event.channel_id = eventChannel(userId, serverId, request.channel_id);
    event.id = newUuid();
    event.server_id = serverId;
    event.creator_id = userId;
    event.created_at = isoTimestamp();
    events.insert(event);
    return event;
}

void EventService::remove(const std::string& userId, const std::string& serverId,
                          const std::string& eventId) {
    store::EventRepository events(database_);
    model::ServerEvent event = visibleEvent(userId, serverId, eventId);
    // The creator needs no right beyond membership; everyone else must hold MANAGE_CHANNELS.
    if (event.creator_id != userId) access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    // Someone else may have removed the event since it was read; refusing here keeps a second
    // announcement from going out.
    if (!events.remove(serverId, event.id)) throw Refusal(RefusalKind::NotFound, kEventNotFound);
    changes_.publish(model::change::ServerEventRemoved{serverId, event.id});
}

void EventService::markInterest(const std::string& userId, const std::string& serverId,
                                const std::string& eventId) {
    store::EventRepository events(database_);
    model::ServerEvent event = visibleEvent(userId, serverId, eventId);
    if (!events.addInterest(event.id, userId)) throw Refusal(RefusalKind::NotFound, kEventNotFound);
}

void EventService::dropInterest(const std::string& userId, const std::string& serverId,
                                const std::string& eventId) {
    store::EventRepository events(database_);
    // The result is not checked, so dropping an interest that was never marked is no error.
    events.removeInterest(visibleEvent(userId, serverId, eventId).id, userId);
}

std::size_t EventService::endPastEvents() {
    store::EventRepository events(database_);
    auto now = std::chrono::system_clock::now();
    // Both limits derive from one reading of the clock. At Tuesday 12:00 they are Tuesday 12:00
    // for events with an end and Monday 12:00 for starts of open-ended ones.
    auto ended = events.removeEnded(isoTimestamp(now), isoTimestamp(now - kOpenEndedEventLength));
    for (const auto& event : ended)
        changes_.publish(model::change::ServerEventRemoved{event.server_id, event.id});
    return ended.size();
}

}  // namespace kestrun::domain
