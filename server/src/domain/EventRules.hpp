#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace kestrun::domain {

constexpr std::size_t kMaxEventNameLength = 100;
constexpr std::size_t kMaxEventDescriptionLength = 1000;
// An event without an end is over this long after its start.
constexpr std::chrono::hours kOpenEndedEventLength{24};

// Each check throws a Refusal with a German text when the value is not acceptable.

// The name trimmed: 1 to 100 characters.
std::string eventName(const std::string& name);

// The description trimmed; none when blank; at most 1000 characters.
std::optional<std::string> eventDescription(const std::optional<std::string>& description);

// When an event takes place, each time in the one ISO 8601 form the store compares.
struct EventTimes {
    std::string start;
    std::optional<std::string> end;
};

// Both times must be ISO 8601 in UTC; the start may not lie in the past of `now` (a minute of grace covers a
// start picked for the current minute), and an end must come after the start. A blank end is none.
EventTimes eventTimes(const std::string& start, const std::optional<std::string>& end,
                      std::chrono::system_clock::time_point now);

}  // namespace kestrun::domain
