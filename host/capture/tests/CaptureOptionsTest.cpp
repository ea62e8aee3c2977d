/*
 * Checks the command-line parser of the capture program in three ways: the defaults, the exact
 * error texts, and agreement with the host that writes the command line. The parser returns a
 * variant, with the options at index 0 and the error text at index 1. The last test feeds the
 * output of the host's own functions into the parser, so a change on one side that the other does
 * not follow shows up here.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "CaptureOptions.hpp"
#include "core/CaptureSettings.hpp"
#include "platform/linux/LinuxCaptureProcess.hpp"

using namespace kestrun::capture;

namespace {

struct OptionsCase {
    std::vector<std::string> arguments;
    std::string error;  // empty: accepted
};

}  // namespace

TEST(CaptureOptions, WithOnlyTheUrlTheDefaultsApply) {
    auto parsed = parseCaptureOptions({"--whip-url", "http://127.0.0.1:7880/whip/v1"});
    // The streamed text is evaluated only when the assertion fails, so reading alternative 1 is
    // valid there. The same holds for the checks below.
    ASSERT_EQ(parsed.index(), 0U) << std::get<1>(parsed);
    const auto& options = std::get<CaptureOptions>(parsed);
    EXPECT_EQ(options.whipUrl, "http://127.0.0.1:7880/whip/v1");
    EXPECT_FALSE(options.window);
    EXPECT_EQ(options.monitorIndex, 0U);
    EXPECT_EQ(options.width, 1920U);
    EXPECT_EQ(options.height, 1080U);
    EXPECT_EQ(options.fps, 60U);
    EXPECT_EQ(options.bitrateKbps, 8000U);
}

TEST(CaptureOptions, UnusableCommandLinesAreRefusedWithTheReason) {
    // The numbers sit on the limits: 4294967296 is one more than 32 bits can hold and is refused,
    // while the window id 18446744073709551615 is the largest 64-bit value and is accepted. A
    // bitrate of 0 passes too, so the parser does not judge whether a number makes sense.
    const OptionsCase cases[] = {
        {{}, "--whip-url is required"},
        {{"--whip-url", ""}, "--whip-url is required"},
        {{"--whip-url"}, "missing value after --whip-url"},
        {{"--whip-url", "u", "--fps"}, "missing value after --fps"},
        {{"--whip-url", "u", "--token", "t"}, "unknown option --token"},
        {{"--whip-url", "u", "--fps", "29.97"},
         "--fps needs a whole number from 0 to 4294967295, not \"29.97\""},
        {{"--whip-url", "u", "--width", "-1"},
         "--width needs a whole number from 0 to 4294967295, not \"-1\""},
        {{"--whip-url", "u", "--height", "4294967296"},
         "--height needs a whole number from 0 to 4294967295, not \"4294967296\""},
        {{"--whip-url", "u", "--window", "0x1a"}, "--window needs a window id in decimal, not \"0x1a\""},
        {{"--whip-url", "u", "--window", "5", "--monitor", "1"}, "--window and --monitor exclude each other"},
        {{"--whip-url", "u", "--window", "18446744073709551615", "--bitrate", "0"}, ""},
    };
    for (const auto& entry : cases) {
        auto parsed = parseCaptureOptions(entry.arguments);
        if (entry.error.empty()) {
            EXPECT_EQ(parsed.index(), 0U) << std::get<1>(parsed);
        } else {
            // ASSERT leaves the test here, because reading the error from an accepted result would
            // throw.
            ASSERT_EQ(parsed.index(), 1U) << entry.error;
            EXPECT_EQ(std::get<1>(parsed), entry.error);
        }
    }
}

TEST(CaptureOptions, TheHostsCommandLineReadsBackAsTheSameCapture) {
    // The first call leaves everything to the defaults and the second sets every capture value.
    // The third asks for a window without giving its handle, adds a monitor index and a zero frame
    // rate, and has a space in the URL, which must survive as one argument.
    const char* calls[] = {
        R"({"whipUrl":"http://127.0.0.1:7880/whip/v1","bearerToken":"t"})",
        R"({"whipUrl":"http://v/w","bearerToken":"t","captureType":"window","hwnd":18446744073709551615,
            "width":1280,"height":720,"fps":30,"bitrateKbps":3300})",
        R"({"whipUrl":"http://v/w?a b","bearerToken":"t","captureType":"window","monitorIndex":3,"fps":0})",
    };
    for (const char* call : calls) {
        auto arguments = kestrun::host::parseScreenshareArguments(boost::json::parse(call));
        ASSERT_TRUE(arguments.ok()) << arguments.error();
        // The expected values come from the host's own interpretation of the call, not from
        // constants, so its defaults and fallbacks may change as long as the command line carries
        // them over.
        auto expected = kestrun::host::captureSettings(arguments.value());
        auto parsed = parseCaptureOptions(kestrun::host::linuxCaptureArguments(arguments.value()));
        ASSERT_EQ(parsed.index(), 0U) << std::get<1>(parsed);
        const auto& options = std::get<CaptureOptions>(parsed);
        EXPECT_EQ(options.whipUrl, arguments.value().whipUrl);
        EXPECT_EQ(options.window, expected.window) << call;
        EXPECT_EQ(options.monitorIndex, expected.monitorIndex) << call;
        EXPECT_EQ(options.width, expected.width);
        EXPECT_EQ(options.height, expected.height);
        EXPECT_EQ(options.fps, expected.fps);
        EXPECT_EQ(options.bitrateKbps, expected.bitrateKbps);
    }
}
