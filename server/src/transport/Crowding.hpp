#pragma once

// What a client address that holds too many connections without authenticating is told, whether it is
// turned away at the accept or at the WebSocket upgrade, and the one throttle both refusals' log lines share.
#include "ops/LogThrottle.hpp"

namespace kestrun::transport {

inline const char* const kCrowded =
    "Zu viele Verbindungen von deiner Adresse, die noch nicht angemeldet sind. Bitte versuche es später noch "
    "einmal.";

// Clients can cause this line as often as they like: it is written at most once per interval, with a count.
inline ops::LogThrottle crowdedRefusals;

}  // namespace kestrun::transport
