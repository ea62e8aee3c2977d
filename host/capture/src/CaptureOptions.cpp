/*
 * Turns the command line into CaptureOptions or a message that says why it cannot be used.
 * Arguments are taken in pairs of switch and value, and the first bad pair ends the parsing. Rules
 * that span several switches are checked after the loop, so the order of the switches does not
 * matter.
 */
#include "CaptureOptions.hpp"

#include <charconv>
#include <limits>

namespace kestrun::capture {

const char* const kCaptureUsage =
    "usage: kestrun-capture --whip-url URL [--window XID | --monitor N] [--width W] [--height H] [--fps F]\n"
    "                       [--bitrate KBITS]\n"
    "The WHIP bearer token is read from the first line of standard input.\n";

namespace {

// The whole text must be digits: from_chars takes no sign or leading space here, and "12x" fails
// because it stops before the end. Overflow and values above max give nullopt.
std::optional<std::uint64_t> decimal(const std::string& text, std::uint64_t max) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::variant<CaptureOptions, std::string> parseCaptureOptions(const std::vector<std::string>& arguments) {
    CaptureOptions options;
    bool haveUrl = false;
    std::optional<std::uint32_t> monitor;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Checked before the name is looked up, so an unknown switch in last place is reported as
        // missing its value.
        if (i + 1 >= arguments.size()) return "missing value after " + name;
        const std::string& value = arguments[++i];
        if (name == "--whip-url") {
            options.whipUrl = value;
            haveUrl = true;
            continue;
        }
        if (name == "--window") {
            auto number = decimal(value, std::numeric_limits<std::uint64_t>::max());
            if (!number) return "--window needs a window id in decimal, not \"" + value + "\"";
            options.window = *number;
            continue;
        }
        // The remaining switches share one parse and range check through a pointer to their field.
        // A repeated switch overwrites the earlier value.
        std::uint32_t* target = name == "--monitor"   ? &options.monitorIndex
                                : name == "--width"   ? &options.width
                                : name == "--height"  ? &options.height
                                : name == "--fps"     ? &options.fps
                                : name == "--bitrate" ? &options.bitrateKbps
                                                      : nullptr;
        if (target == nullptr) return "unknown option " + name;
        auto number = decimal(value, std::numeric_limits<std::uint32_t>::max());
        if (!number) return name + " needs a whole number from 0 to 4294967295, not \"" + value + "\"";
        *target = static_cast<std::uint32_t>(*number);
        // Remembered apart from monitorIndex, whose default 0 cannot be told from an explicit
        // "--monitor 0".
        if (target == &options.monitorIndex) monitor = *target;
    }
    if (!haveUrl || options.whipUrl.empty()) return std::string("--whip-url is required");
    if (options.window && monitor) return std::string("--window and --monitor exclude each other");
    return options;
}

}  // namespace kestrun::capture
