/*
 * Checks the GStreamer pipeline description that capturePipeline builds from a PipelineSettings
 * value. No pipeline is started: the description is plain text, split into words at white space,
 * and the tests look for whole words and compare their positions. The first test runs a table of
 * screen, window and PipeWire sources; the second checks how the video and audio branches are
 * chained and joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "CapturePipeline.hpp"

using namespace kestrun::capture;

namespace {

/// The space-separated words of a description.
std::vector<std::string> words(const std::string& description) {
    std::vector<std::string> result;
    std::istringstream in(description);
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Matches a whole word, so "bitrate=800" is not found in a description that holds "bitrate=8000".
// A caps string counts as one word because it is written without spaces.
bool has(const std::string& description, const std::string& word) {
    auto all = words(description);
    return std::find(all.begin(), all.end(), word) != all.end();
}

struct PipelineCase {
    const char* name;
    PipelineSettings settings;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

}  // namespace

TEST(CapturePipeline, SourceSizeRateAndBitrateFollowTheSettings) {
    // The other fields keep their defaults, which the first case pins down: 1920x1080 output, 60
    // fps and a bitrate of 8000.
    PipelineSettings defaults{ScreenArea{0, 0, 1920, 1080}};
    // The end coordinates are inclusive: start plus size minus one. The second monitor gives 1920
    // + 1280 - 1 = 3199, and the one left of the origin gives -1280 + 1280 - 1 = -1 and -200 +
    // 1024 - 1 = 823. key-int-max equals the frame rate, so key frames are at most one second
    // apart.
    const PipelineCase cases[] = {
        {"defaults on the first monitor",
         defaults,
         {"ximagesrc", "show-pointer=true", "startx=0", "starty=0", "endx=1919", "endy=1079",
          "video/x-raw,framerate=60/1",
          "video/x-raw,format=I420,width=1920,height=1080,pixel-aspect-ratio=1/1", "x264enc",
          "tune=zerolatency", "bitrate=8000", "key-int-max=60", "video/x-h264,profile=constrained-baseline",
          "device=@DEFAULT_MONITOR@", "opusenc"},
         {"xid=0"}},
        {"a second monitor right of the first at 30 fps",
         {ScreenArea{1920, 0, 1280, 1024}, 1280, 720, 30, 2400},
         {"startx=1920", "starty=0", "endx=3199", "endy=1023", "video/x-raw,framerate=30/1",
          "video/x-raw,format=I420,width=1280,height=720,pixel-aspect-ratio=1/1", "bitrate=2400",
          "key-int-max=30"},
         {"bitrate=8000", "key-int-max=60"}},
        {"a monitor left of and above the origin",
         {ScreenArea{-1280, -200, 1280, 1024}},
         {"startx=-1280", "starty=-200", "endx=-1", "endy=823"},
         {}},
        {"one window by its id",
         {X11Window{23068679}, 1920, 1080, 15, 1000},
         {"ximagesrc", "xid=23068679", "show-pointer=true", "video/x-raw,framerate=15/1", "key-int-max=15",
          "bitrate=1000"},
         {"startx=0", "endx=1919"}},
        {"a PipeWire stream from the portal",
         {PipeWireStream{17, 42}},
         {"pipewiresrc", "fd=17", "path=42", "videorate", "video/x-raw,framerate=60/1"},
         {"ximagesrc"}},
    };
    for (const auto& entry : cases) {
        std::string description = capturePipeline(entry.settings);
        for (const auto& word : entry.present)
            EXPECT_TRUE(has(description, word)) << entry.name << ": " << word;
        for (const auto& word : entry.absent)
            EXPECT_FALSE(has(description, word)) << entry.name << ": " << word;
    }
}

TEST(CapturePipeline, BothStreamsGoAsRtpIntoOneBundledWebrtcbin) {
    std::string description = capturePipeline(PipelineSettings{X11Window{1}});
    // rfind with start position 0 can match at the very beginning alone, which makes this a prefix
    // test.
    EXPECT_EQ(description.rfind("webrtcbin name=webrtc bundle-policy=max-bundle ", 0), 0U) << description;
    auto all = words(description);
    // Each "webrtc." links the end of a branch to the element named webrtc, one for video and one
    // for audio.
    EXPECT_EQ(std::count(all.begin(), all.end(), "webrtc."), 2);
    // Video: the encoder's output is pinned to constrained baseline before it is parsed and packetised.
    auto at = [&](const std::string& word) { return std::find(all.begin(), all.end(), word) - all.begin(); };
    // A missing left-hand word fails the check, since its index is then the number of words.
    EXPECT_LT(at("x264enc"), at("video/x-h264,profile=constrained-baseline"));
    EXPECT_LT(at("video/x-h264,profile=constrained-baseline"), at("rtph264pay"));
    EXPECT_LT(at("pulsesrc"), at("opusenc"));
    EXPECT_LT(at("opusenc"), at("rtpopuspay"));
    // The payload numbers differ because both streams share one bundled transport. RTP runs H.264
    // on a 90000 Hz clock whatever the frame rate.
    EXPECT_TRUE(
        has(description, "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000"));
    EXPECT_TRUE(
        has(description, "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000"));
}
