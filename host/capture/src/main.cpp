// kestrun-capture: captures the screen (one X11 monitor or window) and the sound of the default output,
// encodes H.264 and Opus and publishes both to a WHIP endpoint. The desktop host starts it as its child and
// ends it with SIGINT; the bearer token arrives on standard input so that it never shows in the process list.
#include <glib-unix.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "CaptureOptions.hpp"
#include "CapturePipeline.hpp"
#include "DesktopPortal.hpp"
#include "WhipClient.hpp"
#include "X11Monitors.hpp"

using namespace kestrun::capture;

namespace {

// Upper limit for collecting ICE candidates; sendOffer then goes ahead with those found so far.
constexpr guint kGatheringWaitMs = 2000;
// Counts from before the pipeline starts, so it covers the gathering wait and the offer's HTTP
// exchange as well.
constexpr guint kConnectWaitMs = 30000;

void log(const std::string& line) { std::cerr << "kestrun-capture: " << line << std::endl; }

// State shared by main and all callbacks, which receive it as their data pointer. It lives on
// main's stack, so the pipeline must be stopped before main returns.
struct Session {
    GMainLoop* loop = nullptr;
    GstElement* pipeline = nullptr;
    // A reference of its own, besides the one the pipeline holds; main releases both.
    GstElement* webrtc = nullptr;
    std::string endpoint;
    std::string token;
    // Empty until the endpoint has accepted the offer; main sends the DELETE only when it is set.
    std::string resource;
    bool offerSent = false;
    bool connected = false;
    int exitCode = 0;
};

// Records the failure and leaves the main loop; the cleanup, including the DELETE, stays with
// main. Quitting works only on a running loop, which is why main handles a failed start without
// calling this.
void fail(Session& session, const std::string& message) {
    log("error: " + message);
    session.exitCode = 1;
    g_main_loop_quit(session.loop);
}

// The exit code is left alone, so a stop by signal counts as success unless the DELETE fails
// afterwards. Keeping the source installed means a second signal during the cleanup does not fall
// back to the default action and kill the program before the session is ended.
gboolean finishOnSignal(gpointer data) {
    auto* session = static_cast<Session*>(data);
    log("stopping on signal");
    g_main_loop_quit(session->loop);
    return G_SOURCE_CONTINUE;
}

// Called when the promise made in sendOffer is settled. Only a reply with an "error" field is a
// refusal; after success nothing is left to do here, since onConnectionState reports the progress
// from then on.
void onRemoteDescriptionSet(GstPromise* promise, gpointer data) {
    auto* session = static_cast<Session*>(data);
    const GstStructure* reply = gst_promise_get_reply(promise);
    GError* error = nullptr;
    if (reply != nullptr && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
        std::string message = std::string("the SDP answer was refused: ") + error->message;
        g_error_free(error);
        // This callback can run on a thread of the WebRTC element, so the failure is handed to the
        // main context. The message is copied into the pair because the GError is already freed,
        // and the lambda deletes the pair.
        g_main_context_invoke(
            nullptr,
            +[](gpointer pair) -> gboolean {
                auto* carried = static_cast<std::pair<Session*, std::string>*>(pair);
                fail(*carried->first, carried->second);
                delete carried;
                return G_SOURCE_REMOVE;
            },
            new std::pair<Session*, std::string>(session, message));
    }
    gst_promise_unref(promise);
}

/// Sends the local description (with the candidates gathered so far) and applies the answer. Runs once, on
/// the main loop, when gathering completed or the wait for it ran out.
gboolean sendOffer(gpointer data) {
    auto* session = static_cast<Session*>(data);
    // Two sources can lead here, the idle call after complete gathering and the timeout from
    // onOfferCreated. Whichever comes second finds the flag set and removes itself.
    if (session->offerSent) return G_SOURCE_REMOVE;
    session->offerSent = true;
    GstWebRTCSessionDescription* local = nullptr;
    // Read back from the element instead of reusing the offer from onOfferCreated, because the
    // candidates were added to this description in the meantime. The property yields a copy, which
    // is freed below.
    g_object_get(session->webrtc, "local-description", &local, nullptr);
    if (local == nullptr) {
        fail(*session, "no local description to offer");
        return G_SOURCE_REMOVE;
    }
    gchar* text = gst_sdp_message_as_text(local->sdp);
    std::string offer(text);
    g_free(text);
    gst_webrtc_session_description_free(local);

    log("sending the offer to " + session->endpoint);
    auto posted = postOffer(session->endpoint, session->token, offer);
    if (auto* error = std::get_if<std::string>(&posted)) {
        fail(*session, *error);
        return G_SOURCE_REMOVE;
    }
    auto& whip = std::get<WhipSession>(posted);
    // Stored before the answer is parsed: if the answer turns out to be unusable, main can still
    // delete the session that now exists on the server.
    session->resource = whip.resource;
    log("session created at " + session->resource);

    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(whip.answer.c_str(), &sdp) != GST_SDP_OK) {
        fail(*session, "the SDP answer could not be read");
        return G_SOURCE_REMOVE;
    }
    // The description takes over sdp, so freeing the answer below frees both.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    GstPromise* promise = gst_promise_new_with_change_func(onRemoteDescriptionSet, session, nullptr);
    g_signal_emit_by_name(session->webrtc, "set-remote-description", answer, promise);
    gst_webrtc_session_description_free(answer);
    return G_SOURCE_REMOVE;
}

// Takes the offer out of the promise, makes it the local description, which starts ICE gathering,
// and arms the timeout for sendOffer.
void onOfferCreated(GstPromise* promise, gpointer data) {
    auto* session = static_cast<Session*>(data);
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    // The structure gives out a copy, so the offer stays valid after the promise is released.
    if (reply != nullptr)
        gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    if (offer == nullptr) {
        g_main_context_invoke(
            nullptr,
            +[](gpointer carried) -> gboolean {
                fail(*static_cast<Session*>(carried), "no SDP offer was created");
                return G_SOURCE_REMOVE;
            },
            session);
        return;
    }
    g_signal_emit_by_name(session->webrtc, "set-local-description", offer, nullptr);
    gst_webrtc_session_description_free(offer);
    // Without trickle ICE the offer carries the candidates: wait for gathering, but not for ever.
    g_timeout_add(kGatheringWaitMs, sendOffer, session);
}

// The signal can be emitted again later. Once the offer has gone out it is ignored, since the
// session is negotiated a single time.
void onNegotiationNeeded(GstElement* webrtc, gpointer data) {
    auto* session = static_cast<Session*>(data);
    if (session->offerSent) return;
    GstPromise* promise = gst_promise_new_with_change_func(onOfferCreated, session, nullptr);
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
}

void onGatheringState(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    // Queued on the main loop because sendOffer blocks on HTTP and must not hold up the thread
    // that emitted the notification.
    if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) g_idle_add(sendOffer, data);
}

// The notification carries no value, so the state is read from the element. Only two states
// matter: connected satisfies checkConnected, and failed ends the program even after streaming had
// begun. The others, such as a temporary disconnection, are passed over.
void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        g_idle_add(
            +[](gpointer carried) -> gboolean {
                auto* session = static_cast<Session*>(carried);
                // The state can return to connected after an interruption; the flag keeps the line
                // from being logged twice.
                if (!session->connected) log("connected; streaming");
                session->connected = true;
                return G_SOURCE_REMOVE;
            },
            data);
    } else if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
        g_idle_add(
            +[](gpointer carried) -> gboolean {
                fail(*static_cast<Session*>(carried), "the WebRTC connection failed");
                return G_SOURCE_REMOVE;
            },
            data);
    }
}

// Runs once. The flag is never cleared, so this limits only the first connection and not a later
// loss.
gboolean checkConnected(gpointer data) {
    auto* session = static_cast<Session*>(data);
    if (!session->connected)
        fail(*session, "not connected after " + std::to_string(kConnectWaitMs / 1000) + " s");
    return G_SOURCE_REMOVE;
}

// Errors end the program with exit code 1, warnings are only logged, and the end of the stream
// leaves the loop with the exit code unchanged. Returning G_SOURCE_CONTINUE keeps the watch alive
// for the next message.
gboolean onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* session = static_cast<Session*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* details = nullptr;
            gst_message_parse_error(message, &error, &details);
            std::string text = std::string(GST_OBJECT_NAME(message->src)) + ": " + error->message +
                               (details != nullptr ? std::string(" (") + details + ")" : std::string());
            g_error_free(error);
            g_free(details);
            fail(*session, text);
            break;
        }
        case GST_MESSAGE_WARNING: {
            GError* warning = nullptr;
            gst_message_parse_warning(message, &warning, nullptr);
            log(std::string("warning: ") + GST_OBJECT_NAME(message->src) + ": " + warning->message);
            g_error_free(warning);
            break;
        }
        case GST_MESSAGE_EOS:
            log("end of stream");
            g_main_loop_quit(session->loop);
            break;
        default:
            break;
    }
    return G_SOURCE_CONTINUE;
}

/// Every transceiver only sends: the screen companion receives nothing.
void makeSendOnly(GstElement* webrtc) {
    gst_element_foreach_sink_pad(
        webrtc,
        +[](GstElement*, GstPad* pad, gpointer) -> gboolean {
            GstWebRTCRTPTransceiver* transceiver = nullptr;
            g_object_get(pad, "transceiver", &transceiver, nullptr);
            if (transceiver != nullptr) {
                g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                             nullptr);
                gst_object_unref(transceiver);
            }
            // TRUE continues with the next pad; FALSE would stop after the first.
            return TRUE;
        },
        nullptr);
}

/// The capture source for the options, or why there is none.
std::variant<CaptureSource, std::string> chooseSource(const CaptureOptions& options) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland == nullptr || wayland[0] == '\0')
            return std::string("no X11 display and no Wayland session");
        // Without X11 the desktop portal asks the user what to share; the window id or monitor index given
        // here only chooses between a window and a monitor.
        log("no X11 display: asking the desktop portal for a " +
            std::string(options.window ? "window" : "monitor"));
        auto stream = openPortalScreenCast(options.window.has_value());
        if (auto* error = std::get_if<std::string>(&stream)) return *error;
        return CaptureSource{std::get<PipeWireStream>(stream)};
    }
    if (options.window) {
        if (auto problem = x11WindowProblem(*options.window); !problem.empty()) return problem;
        return CaptureSource{X11Window{*options.window}};
    }
    auto monitors = x11Monitors();
    if (auto* error = std::get_if<std::string>(&monitors)) return *error;
    const auto& areas = std::get<std::vector<ScreenArea>>(monitors);
    // Indexes start at 0: with two monitors, 0 and 1 are valid and 2 is refused. A successful
    // x11Monitors returns at least one area, so index 0 always passes.
    if (options.monitorIndex >= areas.size()) {
        return "monitor " + std::to_string(options.monitorIndex) + " does not exist; the display has " +
               std::to_string(areas.size());
    }
    return CaptureSource{areas[options.monitorIndex]};
}

}  // namespace

// Checks the input, builds the pipeline, connects the callbacks, runs the loop and cleans up. Exit
// code 2 stands for unusable arguments or token, 1 for a failure while setting up, running or
// ending the session, and 0 for a regular end.
int main(int argc, char** argv) {
    auto parsed = parseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<std::string>(&parsed)) {
        log("error: " + *error);
        std::cerr << kCaptureUsage;
        return 2;
    }
    const auto& options = std::get<CaptureOptions>(parsed);

    Session session;
    session.endpoint = options.whipUrl;
    // The token is the first line without its newline. A carriage return before it would remain
    // and be refused below as a control character.
    if (!std::getline(std::cin, session.token)) session.token.clear();
    if (session.token.empty()) {
        log("error: no bearer token on standard input");
        return 2;
    }
    if (!usableBearerToken(session.token)) {
        log("error: the bearer token contains control characters");
        return 2;
    }

    gst_init(&argc, &argv);
    auto source = chooseSource(options);
    if (auto* error = std::get_if<std::string>(&source)) {
        log("error: " + *error);
        return 1;
    }
    PipelineSettings settings{std::get<CaptureSource>(source), options.width, options.height, options.fps,
                              options.bitrateKbps};
    std::string description = capturePipeline(settings);
    log("pipeline: " + description);

    GError* error = nullptr;
    session.pipeline = gst_parse_launch(description.c_str(), &error);
    // The parser can return a pipeline and still set an error for a problem it got past; both
    // outcomes are treated as failure.
    if (session.pipeline == nullptr || error != nullptr) {
        log(std::string("error: the pipeline could not be built: ") + (error ? error->message : "unknown"));
        if (error) g_error_free(error);
        return 1;
    }
    session.webrtc = gst_bin_get_by_name(GST_BIN(session.pipeline), kWebrtcName);
    makeSendOnly(session.webrtc);
    if (endpointIsLoopback(session.endpoint)) {
        // ICE leaves the loopback interface out; a voice server on this machine is reached only through it.
        GstWebRTCICE* ice = nullptr;
        g_object_get(session.webrtc, "ice-agent", &ice, nullptr);
        // Stays FALSE when there is no ICE agent, so that case gives the same warning. It is not
        // fatal, as other addresses may still connect.
        gboolean added = FALSE;
        if (ice != nullptr) {
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
            gst_object_unref(ice);
        }
        if (!added) log("warning: the loopback address could not be offered");
    }

    session.loop = g_main_loop_new(nullptr, FALSE);
    // The handlers must be in place before the pipeline plays, because starting it triggers the
    // first negotiation.
    g_signal_connect(session.webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), &session);
    g_signal_connect(session.webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), &session);
    g_signal_connect(session.webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), &session);
    GstBus* bus = gst_element_get_bus(session.pipeline);
    gst_bus_add_watch(bus, onBusMessage, &session);
    g_unix_signal_add(SIGINT, finishOnSignal, &session);
    g_unix_signal_add(SIGTERM, finishOnSignal, &session);
    g_timeout_add(kConnectWaitMs, checkConnected, &session);

    if (gst_element_set_state(session.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        log("error: the pipeline could not be started");
        session.exitCode = 1;
    } else {
        g_main_loop_run(session.loop);
    }

    // Stops capture and sending before the DELETE and before the objects and the session state
    // used by the callbacks go away.
    gst_element_set_state(session.pipeline, GST_STATE_NULL);
    if (!session.resource.empty()) {
        if (auto failure = deleteSession(session.resource, session.token); !failure.empty()) {
            log("error: " + failure);
            session.exitCode = 1;
        } else {
            log("session ended");
        }
    }
    gst_bus_remove_watch(bus);
    gst_object_unref(bus);
    gst_object_unref(session.webrtc);
    gst_object_unref(session.pipeline);
    g_main_loop_unref(session.loop);
    return session.exitCode;
}
