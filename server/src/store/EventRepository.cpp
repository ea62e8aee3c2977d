/*
 * Stores planned server events and the users interested in them, as SQL run through the shared
 * Database. Reads go through database_.read and changes through database_.write, each with a
 * lambda that gets the session. The event queries all start from one column list and turn rows
 * into events with one reader, so the two must change together. Interest lives in a table of its
 * own and is counted by subqueries at read time, so adding or removing it never touches the event
 * row.
 */
#include "store/EventRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {
namespace {

// The order of these columns is the contract with readEvent, which reads them by index. `:viewer`
// stands in the list itself, ahead of whatever WHERE a caller appends, so the viewer's id has to
// be the first value bound. The last count covers just the viewer's own row and therefore acts as
// a yes or no.
const char* const kEventColumns =
    "SELECT e.id, e.server_id, e.channel_id, e.creator_id, e.name, e.description, e.start_time, e.end_time, "
    "e.created_at, (SELECT COUNT(*) FROM server_event_interests i WHERE i.event_id = e.id), "
    "(SELECT COUNT(*) FROM server_event_interests i WHERE i.event_id = e.id AND i.user_id = :viewer) "
    "FROM server_events e ";

model::ServerEvent readEvent(const RowReader& row) {
    model::ServerEvent event;
    event.id = row.text(0);
    event.server_id = row.text(1);
    event.channel_id = row.optionalText(2);
    event.creator_id = row.text(3);
    event.name = row.text(4);
    event.description = row.optionalText(5);
    event.start_time = row.text(6);
    event.end_time = row.optionalText(7);
    event.created_at = row.text(8);
    event.participant_count = row.integer(9);
    event.interested_by_me = row.flag(10);
    return event;
}

}  // namespace

std::vector<model::ServerEvent> EventRepository::events(const std::string& serverId,
                                                        const std::string& viewerId) {
    return database_.read([&](soci::session& sql) {
        // The viewer's id goes first because its placeholder sits in the column list, before
        // `:server`. Events with the same start time fall back to their creation time, which keeps
        // their order steady.
        return selectAll<model::ServerEvent>(
            sql,
            std::string(kEventColumns) + "WHERE e.server_id = :server ORDER BY e.start_time, e.created_at",
            readEvent, viewerId, serverId);
    });
}

std::optional<model::ServerEvent> EventRepository::find(const std::string& serverId,
                                                        const std::string& eventId,
                                                        const std::string& viewerId) {
    return database_.read([&](soci::session& sql) {
        // Asking for the server as well as the id means an event of another server comes back as
        // not found.
        return selectOne<model::ServerEvent>(
            sql, std::string(kEventColumns) + "WHERE e.server_id = :server AND e.id = :id", readEvent,
            viewerId, serverId, eventId);
    });
}

void EventRepository::insert(const model::ServerEvent& event) {
    database_.write([&](soci::session& sql) {
        sql << "INSERT INTO server_events (id, server_id, channel_id, creator_id, name, description, "
               "start_time, end_time, created_at) VALUES (:id, :server, :channel, :creator, :name, "
               ":description, :start, :end, :created)",
            soci::use(event.id), soci::use(event.server_id), soci::use(event.channel_id),
            soci::use(event.creator_id), soci::use(event.name), soci::use(event.description),
            soci::use(event.start_time), soci::use(event.end_time), soci::use(event.created_at);
    });
}

bool EventRepository::remove(const std::string& serverId, const std::string& eventId) {
    return database_.write([&](soci::session& sql) {
        soci::statement removal =
            (sql.prepare << "DELETE FROM server_events WHERE id = :id AND server_id = :server",
             soci::use(eventId), soci::use(serverId));
        // The deletion is a prepared statement rather than a plain `sql <<` because the affected
        // row count is needed afterwards to tell whether anything matched.
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

bool EventRepository::addInterest(const std::string& eventId, const std::string& userId) {
    return database_.write([&](soci::session& sql) {
        // Selecting the event in the same statement keeps a deleted event from gaining interest.
        soci::statement insertion =
            (sql.prepare << "INSERT INTO server_event_interests (event_id, user_id) SELECT id, :user FROM "
                            "server_events WHERE id = :event ON CONFLICT (event_id, user_id) DO NOTHING",
             soci::use(userId), soci::use(eventId));
        insertion.execute(true);
        // No inserted row has two possible causes: the user was interested already, or the event
        // does not exist. The count below tells them apart, so a repeated request still answers
        // true.
        if (insertion.get_affected_rows() > 0) return true;
        int exists = 0;
        sql << "SELECT COUNT(*) FROM server_events WHERE id = :event", soci::use(eventId), soci::into(exists);
        return exists > 0;
    });
}

void EventRepository::removeInterest(const std::string& eventId, const std::string& userId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM server_event_interests WHERE event_id = :event AND user_id = :user",
            soci::use(eventId), soci::use(userId);
    });
}

std::vector<model::ServerEvent> EventRepository::removeEnded(const std::string& now,
                                                             const std::string& openEndedSince) {
    return database_.write([&](soci::session& sql) {
        // Both limits are inclusive: an event whose end equals `now` counts as ended. The two
        // halves are joined by a bare OR, so a further AND condition would need parentheses around
        // the whole text.
        const std::string ended =
            "(e.end_time IS NOT NULL AND e.end_time <= :now) OR (e.end_time IS NULL AND e.start_time <= "
            ":since)";
        // No viewer is involved here, but the column list still contains `:viewer`, so a value
        // must be bound ahead of the two times.
        std::string nobody;
        auto events = selectAll<model::ServerEvent>(sql, std::string(kEventColumns) + "WHERE " + ended,
                                                    readEvent, nobody, now, openEndedSince);
        // Deletes by the ids just read instead of repeating the condition, so just the events in
        // the answer are targeted. Reading comes first because the answer carries their details
        // and interest counts.
        for (const auto& event : events)
            sql << "DELETE FROM server_events WHERE id = :id", soci::use(event.id);
        return events;
    });
}

}  // namespace kestrun::store
