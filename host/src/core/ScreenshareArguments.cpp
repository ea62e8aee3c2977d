/*
 * Turns the JSON arguments of one command into a typed structure and stops at the first problem
 * with a German message. The two required texts are read first, then the optional capture type and
 * window handle, and last a group of 32-bit numbers that share one loop. Integers go through one
 * range check, so each caller supplies just its upper limit. The structure is returned only when
 * each known key has passed, so a caller never sees a partly filled one.
 */
#include "core/ScreenshareArguments.hpp"

#include <boost/json.hpp>
#include <limits>

namespace kestrun::host {

namespace json = boost::json;

namespace {

constexpr const char* kCommand = "start_screenshare";

/// An unsigned integer no larger than `max`, or nothing when the value is not a JSON integer in range.
/// Fractions are refused even when they look whole: JSON.stringify writes whole numbers without a point.
std::optional<std::uint64_t> unsignedInRange(const json::value& value, std::uint64_t max) {
    // Boost.JSON's parser stores an integer as int64 when it fits and as uint64 only above that,
    // so both kinds must be handled. With the 32-bit limit, 1920 passes through the signed branch,
    // while -1 and 4294967296 give nothing.
    if (value.is_uint64()) {
        std::uint64_t number = value.get_uint64();
        if (number <= max) return number;
    } else if (value.is_int64()) {
        std::int64_t number = value.get_int64();
        if (number >= 0 && static_cast<std::uint64_t>(number) <= max)
            return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

}  // namespace

std::string argumentError(const std::string& command, const std::string& key, const std::string& problem) {
    return "Ungültiges Argument \"" + key + "\" für " + command + ": " + problem;
}

Outcome<ScreenshareArguments> parseScreenshareArguments(const json::value& arguments) {
    using Result = Outcome<ScreenshareArguments>;
    if (!arguments.is_object()) {
        return Result::failure("Ungültige Argumente für " + std::string(kCommand) + ": JSON-Objekt erwartet");
    }
    const json::object& object = arguments.get_object();
    ScreenshareArguments parsed;

    // Required keys: null is refused here as not being text, unlike the optional keys below. An
    // empty string is accepted.
    for (auto [key, target] : {std::pair{"whipUrl", &parsed.whipUrl}, {"bearerToken", &parsed.bearerToken}}) {
        const json::value* value = object.if_contains(key);
        if (value == nullptr) return Result::failure(argumentError(kCommand, key, "fehlt"));
        if (!value->is_string()) return Result::failure(argumentError(kCommand, key, "Text erwartet"));
        *target = std::string(value->get_string());
    }

    if (const json::value* value = object.if_contains("captureType"); value != nullptr && !value->is_null()) {
        if (!value->is_string()) {
            return Result::failure(argumentError(kCommand, "captureType", "Text oder null erwartet"));
        }
        parsed.captureType = std::string(value->get_string());
    }

    if (const json::value* value = object.if_contains("hwnd"); value != nullptr && !value->is_null()) {
        auto number = unsignedInRange(*value, std::numeric_limits<std::uint64_t>::max());
        if (!number) {
            return Result::failure(argumentError(
                kCommand, "hwnd", "ganze Zahl von 0 bis 18446744073709551615 oder null erwartet"));
        }
        parsed.hwnd = *number;
    }

    // Each key is paired with the field it fills, so a further optional 32-bit argument needs just
    // one more row.
    const std::pair<const char*, std::optional<std::uint32_t>*> small[] = {
        {"monitorIndex", &parsed.monitorIndex},
        {"width", &parsed.width},
        {"height", &parsed.height},
        {"fps", &parsed.fps},
        {"bitrateKbps", &parsed.bitrateKbps},
    };
    for (auto [key, target] : small) {
        const json::value* value = object.if_contains(key);
        if (value == nullptr || value->is_null()) continue;
        // The limit makes the narrowing cast below lossless.
        auto number = unsignedInRange(*value, std::numeric_limits<std::uint32_t>::max());
        if (!number) {
            return Result::failure(
                argumentError(kCommand, key, "ganze Zahl von 0 bis 4294967295 oder null erwartet"));
        }
        *target = static_cast<std::uint32_t>(*number);
    }
    return parsed;
}

}  // namespace kestrun::host
