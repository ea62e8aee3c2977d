#include "CapturePipeline.hpp"

#include <string>

namespace kestrun::capture {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string sourceElement(const CaptureSource& source) {
    return std::visit(
        Overloaded{
            [](const X11Window& window) {
                return "ximagesrc use-damage=false show-pointer=true xid=" + std::to_string(window.id);
            },
            [](const ScreenArea& area) {
                // ximagesrc's end coordinates are the last pixel inside the area.
                auto endX = static_cast<std::int64_t>(area.x) + area.width - 1;
                auto endY = static_cast<std::int64_t>(area.y) + area.height - 1;
                return "ximagesrc use-damage=false show-pointer=true startx=" + std::to_string(area.x) +
                       " starty=" + std::to_string(area.y) + " endx=" + std::to_string(endX) +
                       " endy=" + std::to_string(endY);
            },
            [](const PipeWireStream& stream) {
                // The compositor sends frames when the screen changes; videorate makes the rate steady.
                return "pipewiresrc do-timestamp=true always-copy=true fd=" + std::to_string(stream.fd) +
                       " path=" + std::to_string(stream.node) + " ! videorate";
            },
        },
        source);
}

}  // namespace

std::string capturePipeline(const PipelineSettings& settings) {
    const std::string fps = std::to_string(settings.fps);
    // Whatever the screen delivers (BGRx at the monitor's size), scaled with borders to the requested size
    // and converted to I420, the one format that x264 turns into a stream every browser decodes.
    std::string video =
        sourceElement(settings.source) + " ! video/x-raw,framerate=" + fps +
        "/1 ! videoscale ! videoconvert ! video/x-raw,format=I420,width=" + std::to_string(settings.width) +
        ",height=" + std::to_string(settings.height) +
        ",pixel-aspect-ratio=1/1 ! x264enc tune=zerolatency speed-preset=ultrafast bitrate=" +
        std::to_string(settings.bitrateKbps) + " key-int-max=" + fps +
        " ! video/x-h264,profile=constrained-baseline ! h264parse config-interval=-1"
        " ! rtph264pay config-interval=-1 aggregate-mode=zero-latency pt=96"
        " ! application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000"
        " ! queue ! " +
        kWebrtcName + ".";
    std::string audio = "pulsesrc device=" + settings.audioDevice +
                        " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2"
                        " ! opusenc ! rtpopuspay pt=111"
                        " ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000"
                        " ! queue ! " +
                        kWebrtcName + ".";
    return "webrtcbin name=" + std::string(kWebrtcName) + " bundle-policy=max-bundle " + video + " " + audio;
}

}  // namespace kestrun::capture
