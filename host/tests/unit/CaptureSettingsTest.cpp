/*
 * Pins how screen-share arguments turn into capture settings, and how the same arguments turn into
 * the pipeline description used on Windows, one string per entry. The cases start from endpoint(),
 * which fills in the two texts and leaves the other fields unset, and then change a few fields
 * through a lambda. One test compares whole CaptureSettings values, one spells out the complete
 * list for the defaults, and the last looks just at the entries that depend on the arguments.
 */
#include <gtest/gtest.h>

#include "core/CaptureSettings.hpp"
#include "core/WindowsCaptureArguments.hpp"

using namespace kestrun::host;

namespace {

ScreenshareArguments endpoint() {
    ScreenshareArguments arguments;
    arguments.whipUrl = "https://voice.example/whip";
    arguments.bearerToken = "secret";
    return arguments;
}

struct SettingsCase {
    const char* name;
    ScreenshareArguments arguments;
    CaptureSettings expected;
};

std::vector<SettingsCase> settingsCases() {
    // Each call begins with a fresh endpoint(), so a change made for one case cannot leak into
    // another.
    auto with = [](auto change) {
        ScreenshareArguments arguments = endpoint();
        change(arguments);
        return arguments;
    };
    // A handle counts when the type is "window" and a handle is given: 4711 is kept, while 9
    // without a type is dropped and monitor 1 is captured. Defaults replace unset values, not
    // zeros, so a bitrate of 0 stays 0 and does not become 8000.
    return {
        {"all defaults", endpoint(), CaptureSettings{std::nullopt, 0, 1920, 1080, 60, 8000}},
        {"window with a handle", with([](auto& a) { a.captureType = "window", a.hwnd = 4711; }),
         CaptureSettings{4711, 0, 1920, 1080, 60, 8000}},
        {"window without a handle captures the monitor",
         with([](auto& a) { a.captureType = "window", a.monitorIndex = 2; }),
         CaptureSettings{std::nullopt, 2, 1920, 1080, 60, 8000}},
        {"monitor ignores a handle", with([](auto& a) { a.captureType = "monitor", a.hwnd = 9; }),
         CaptureSettings{std::nullopt, 0, 1920, 1080, 60, 8000}},
        {"a handle without a type captures the monitor",
         with([](auto& a) { a.hwnd = 9, a.monitorIndex = 1; }),
         CaptureSettings{std::nullopt, 1, 1920, 1080, 60, 8000}},
        {"every value given, zero passes unchanged",
         with([](auto& a) { a.width = 1280, a.height = 720, a.fps = 30, a.bitrateKbps = 0; }),
         CaptureSettings{std::nullopt, 0, 1280, 720, 30, 0}},
    };
}

}  // namespace

TEST(CaptureSettings, DefaultsAndTargetSelection) {
    for (const auto& entry : settingsCases()) {
        EXPECT_EQ(captureSettings(entry.arguments), entry.expected) << entry.name;
    }
}

TEST(WindowsCaptureArguments, AllDefaultsGiveTheWholeList) {
    // The order matters: entries joined by "!" form one chain, and the missing "!" after
    // whip.video_0 starts the audio chain. Both chains end in pads of the element that name=whip
    // names at the end, so that name and the two pad references must change together. With
    // gop-size=60 at 60 frames a second, there is one key frame per second.
    const std::vector<std::string> expected{
        "-e",
        "d3d11screencapturesrc",
        "monitor-index=0",
        "show-cursor=true",
        "!",
        "videoconvert",
        "!",
        "videoscale",
        "!",
        "video/x-raw,width=1920,height=1080,framerate=60/1",
        "!",
        "mfh264enc",
        "low-latency=true",
        "rc-mode=cbr",
        "bitrate=8000",
        "gop-size=60",
        "!",
        "h264parse",
        "!",
        "queue",
        "!",
        "whip.video_0",
        "wasapi2src",
        "loopback=true",
        "!",
        "audioconvert",
        "!",
        "audioresample",
        "!",
        "opusenc",
        "!",
        "queue",
        "!",
        "whip.audio_0",
        "whipclientsink",
        "name=whip",
        "signaller::whip-endpoint=https://voice.example/whip",
        "signaller::auth-token=secret",
    };
    // The next test reads entries by position, so a changed length here is a sign that its indexes
    // need another look.
    EXPECT_EQ(expected.size(), 38U);
    EXPECT_EQ(windowsCaptureArguments(endpoint()), expected);
}

TEST(WindowsCaptureArguments, SourceCapsEncoderAndEndpointFollowTheArguments) {
    struct Case {
        const char* name;
        ScreenshareArguments arguments;
        // Entries 3, 10, 15, 16, 37 and 38 (counted from one).
        std::vector<std::string> varying;
    };
    auto with = [](auto change) {
        ScreenshareArguments arguments = endpoint();
        change(arguments);
        return arguments;
    };
    // The largest 64-bit value shows that the handle is printed unsigned, and monitorIndex 3 has
    // no effect beside it. The last case expects quotes and spaces unchanged: an entry is one
    // argument already, so no shell quoting is added.
    const Case cases[] = {
        {"window by its handle, in decimal",
         with(
             [](auto& a) { a.captureType = "window", a.hwnd = 18446744073709551615ULL, a.monitorIndex = 3; }),
         {"window-handle=18446744073709551615", "video/x-raw,width=1920,height=1080,framerate=60/1",
          "bitrate=8000", "gop-size=60", "signaller::whip-endpoint=https://voice.example/whip",
          "signaller::auth-token=secret"}},
        {"window without a handle is monitor 1",
         with([](auto& a) { a.captureType = "window", a.monitorIndex = 1; }),
         {"monitor-index=1", "video/x-raw,width=1920,height=1080,framerate=60/1", "bitrate=8000",
          "gop-size=60", "signaller::whip-endpoint=https://voice.example/whip",
          "signaller::auth-token=secret"}},
        {"30 fps is the frame rate and the key-frame interval",
         with([](auto& a) { a.fps = 30, a.width = 1280, a.height = 720, a.bitrateKbps = 2400; }),
         {"monitor-index=0", "video/x-raw,width=1280,height=720,framerate=30/1", "bitrate=2400",
          "gop-size=30", "signaller::whip-endpoint=https://voice.example/whip",
          "signaller::auth-token=secret"}},
        {"spaces and quotes stay inside one entry",
         with([](auto& a) { a.whipUrl = "https://v/\"a b\"", a.bearerToken = "t o\"k"; }),
         {"monitor-index=0", "video/x-raw,width=1920,height=1080,framerate=60/1", "bitrate=8000",
          "gop-size=60", "signaller::whip-endpoint=https://v/\"a b\"", "signaller::auth-token=t o\"k"}},
    };
    for (const auto& entry : cases) {
        auto list = windowsCaptureArguments(entry.arguments);
        // This has to stop the test on a wrong length, because list[37] below would otherwise read
        // past the end.
        ASSERT_EQ(list.size(), 38U) << entry.name;
        // Indexes count from zero, so entry 3 is list[2] and entry 38 is list[37].
        std::vector<std::string> varying{list[2], list[9], list[14], list[15], list[36], list[37]};
        EXPECT_EQ(varying, entry.varying) << entry.name;
    }
}
