#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrun::domain {

// Seconds since the Unix epoch; injected so that expiry can be tested.
using Clock = std::function<std::int64_t()>;

inline std::int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ISO 8601 in UTC with milliseconds, e.g. "2026-12-15T04:20:00.000Z".
std::string isoTimestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// Reads "YYYY-MM-DDTHH:MM:SS[.fff]Z"; nullopt for anything else.
std::optional<std::chrono::system_clock::time_point> parseIsoTimestamp(const std::string& text);

}  // namespace kestrun::domain
