#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// The arguments of `start_screenshare` as the page sent them; null and absent values stay empty and the
/// capture applies its defaults.
struct ScreenshareArguments {
    std::string whipUrl;
    std::string bearerToken;
    std::optional<std::string> captureType;
    std::optional<std::uint64_t> hwnd;
    std::optional<std::uint32_t> monitorIndex;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::uint32_t> fps;
    std::optional<std::uint32_t> bitrateKbps;
};

/// Checks the JSON object of a `start_screenshare` call before the command runs. A rejection names the
/// command and the key. Keys the command does not know are ignored.
Outcome<ScreenshareArguments> parseScreenshareArguments(const boost::json::value& arguments);

/// The rejection text for an argument of `command` named `key`.
std::string argumentError(const std::string& command, const std::string& key, const std::string& problem);

}  // namespace kestrun::host
