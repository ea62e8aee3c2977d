/*
 * Writes one server event as a flat JSON object. A missing description or end time becomes null,
 * but a missing channel becomes an empty string, so clients have to test these fields in different
 * ways.
 */
#include "wire/EventJson.hpp"

#include "wire/JsonText.hpp"

namespace kestrun::wire {

boost::json::object serverEventToJson(const model::ServerEvent& event) {
    return {{"id", event.id},
            {"server_id", event.server_id},
            {"name", event.name},
            {"description", textOrNull(event.description)},
            {"start_time", event.start_time},
            {"end_time", textOrNull(event.end_time)},
            {"channel_id", event.channel_id.value_or("")},
            {"creator_id", event.creator_id},
            {"created_at", event.created_at},
            {"participant_count", event.participant_count},
            {"interested_by_me", event.interested_by_me}};
}

}  // namespace kestrun::wire
