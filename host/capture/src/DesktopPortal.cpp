/*
 * Opens a screen cast through the desktop portal over D-Bus and returns the PipeWire descriptor
 * and node to capture from. The steps depend on each other: create a session, select its sources,
 * start it, then open the remote. The first three answer later by a signal, which PortalCall turns
 * into a blocking call; the last answers directly. Each step's failure ends the sequence with a
 * message for the caller.
 */
#include "DesktopPortal.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <optional>

namespace kestrun::capture {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// The user may take a while to choose in the portal's dialog.
constexpr gint64 kResponseWaitUs = 300 * G_USEC_PER_SEC;
constexpr guint32 kMonitorSource = 1;
constexpr guint32 kWindowSource = 2;
constexpr guint32 kEmbeddedCursor = 2;

// Filled in by the signal callback. Once arrived is set, results holds a reference that run must
// release or hand on.
struct Response {
    bool arrived = false;
    guint32 code = 2;
    GVariant* results = nullptr;
};

/// One portal call that answers through a Request object: subscribes to its Response first, calls, and
/// waits. `options` must not hold "handle_token"; it is added here.
class PortalCall {
  public:
    PortalCall(GDBusConnection* bus, std::string sender) : bus_(bus), sender_(std::move(sender)) {}

    // On success the caller owns the returned results and must unref them. The builder is used up
    // by the call and needs a new init before the next one. An empty session gives the form
    // without a session handle; extra adds a string between the handle and the options.
    std::variant<GVariant*, std::string> run(const char* method, const std::string& session,
                                             GVariantBuilder* options, const char* extra = nullptr) {
        std::string token = "kestrun" + std::to_string(++counter_);
        // The request's path is worked out beforehand from sender and token, such as
        // ".../request/1_42/kestrun1". The counter gives each call its own path, so a late answer
        // to one is not taken for another's.
        std::string path = std::string(kPortalPath) + "/request/" + sender_ + "/" + token;
        g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        Response response;
        // Subscribed before the call, since the signal may be sent before the call's reply is
        // handled.
        guint subscription = g_dbus_connection_signal_subscribe(
            bus_, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
                auto* answer = static_cast<Response*>(data);
                // The "@" yields a new reference to the dictionary, so it outlives the signal's
                // parameters.
                g_variant_get(parameters, "(u@a{sv})", &answer->code, &answer->results);
                answer->arrived = true;
            },
            &response, nullptr);

        GVariant* parameters = nullptr;
        if (session.empty()) {
            parameters = g_variant_new("(a{sv})", options);
        } else if (extra != nullptr) {
            parameters = g_variant_new("(osa{sv})", session.c_str(), extra, options);
        } else {
            parameters = g_variant_new("(oa{sv})", session.c_str(), options);
        }
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_, kPortal, kPortalPath, kScreenCast, method, parameters,
                                        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply == nullptr) {
            // The callback holds the address of the local response, so the subscription must end
            // before this function returns, here as well as after the wait.
            g_dbus_connection_signal_unsubscribe(bus_, subscription);
            std::string text = std::string("the desktop portal refused ") + method + ": " + error->message;
            g_error_free(error);
            return text;
        }
        // The reply says only that the request exists; the outcome comes with the signal.
        g_variant_unref(reply);
        gint64 deadline = g_get_monotonic_time() + kResponseWaitUs;
        while (!response.arrived && g_get_monotonic_time() < deadline) {
            // Runs the default main context, which delivers the signal to the callback on this
            // thread.
            g_main_context_iteration(nullptr, TRUE);
        }
        g_dbus_connection_signal_unsubscribe(bus_, subscription);
        if (!response.arrived) return std::string("the desktop portal did not answer ") + method;
        if (response.code != 0) {
            if (response.results != nullptr) g_variant_unref(response.results);
            return std::string("the desktop portal's ") + method +
                   (response.code == 1 ? " was cancelled" : " failed");
        }
        return response.results;
    }

  private:
    GDBusConnection* bus_;
    std::string sender_;
    int counter_ = 0;
};

// Gives nullopt when the property cannot be read or has another type; the caller then leaves the
// cursor option out.
std::optional<guint32> availableCursorModes(GDBusConnection* bus) {
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", kScreenCast, "AvailableCursorModes"),
                                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<guint32> modes;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) modes = g_variant_get_uint32(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return modes;
}

}  // namespace

std::variant<PipeWireStream, std::string> openPortalScreenCast(bool window) {
    GError* error = nullptr;
    // Kept open until the program ends: the portal closes the session with the connection.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::string text = std::string("no session bus for the desktop portal: ") + error->message;
        g_error_free(error);
        return text;
    }
    // The portal names a request after the caller's unique name: ":1.42" becomes "1_42".
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
    // Dots are not allowed in an object path element.
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    PortalCall call(bus, sender);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("kestrun"));
    auto created = call.run("CreateSession", "", &options);
    if (auto* failure = std::get_if<std::string>(&created)) return *failure;
    GVariant* results = std::get<GVariant*>(created);
    const gchar* handle = nullptr;
    std::string session;
    // The handle is accepted as a string or as an object path. The "&" borrows memory from
    // results, so it is copied into session before the unref.
    if (g_variant_lookup(results, "session_handle", "&s", &handle) ||
        g_variant_lookup(results, "session_handle", "&o", &handle)) {
        session = handle;
    }
    g_variant_unref(results);
    if (session.empty()) return std::string("the desktop portal created no session");

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "types",
                          g_variant_new_uint32(window ? kWindowSource : kMonitorSource));
    // One source at most, which is why only the first stream is read below.
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    // The modes are a bit set: 7 & 2 is nonzero and asks for the embedded cursor, while 1 & 2 is 0
    // and leaves the portal's default.
    if (auto modes = availableCursorModes(bus); modes && (*modes & kEmbeddedCursor) != 0) {
        g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(kEmbeddedCursor));
    }
    auto selected = call.run("SelectSources", session, &options);
    if (auto* failure = std::get_if<std::string>(&selected)) return *failure;
    g_variant_unref(std::get<GVariant*>(selected));

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // The empty string is the parent window's identifier: the dialog belongs to no window.
    auto started = call.run("Start", session, &options, "");
    if (auto* failure = std::get_if<std::string>(&started)) return *failure;
    results = std::get<GVariant*>(started);
    GVariantIter* streams = nullptr;
    guint32 node = 0;
    bool haveNode = false;
    if (g_variant_lookup(results, "streams", "a(ua{sv})", &streams)) {
        GVariant* properties = nullptr;
        // An empty list leaves haveNode false and properties null.
        haveNode = g_variant_iter_next(streams, "(u@a{sv})", &node, &properties);
        if (properties != nullptr) g_variant_unref(properties);
        g_variant_iter_free(streams);
    }
    g_variant_unref(results);
    if (!haveNode) return std::string("the desktop portal started no stream");

    GUnixFDList* descriptors = nullptr;
    // A null for "a{sv}" makes an empty dictionary. The descriptor itself travels in a list beside
    // the reply.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", session.c_str(), nullptr), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, &descriptors, nullptr, &error);
    if (reply == nullptr) {
        std::string text = std::string("the desktop portal gave no PipeWire remote: ") + error->message;
        g_error_free(error);
        return text;
    }
    // The "h" value is an index into that list, not a descriptor.
    gint32 index = 0;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    // g_unix_fd_list_get duplicates the descriptor, so it stays open after the list is released
    // and belongs to the caller from then on.
    int fd = descriptors != nullptr ? g_unix_fd_list_get(descriptors, index, nullptr) : -1;
    if (descriptors != nullptr) g_object_unref(descriptors);
    if (fd < 0) return std::string("the desktop portal's PipeWire remote could not be opened");
    return PipeWireStream{fd, node};
}

}  // namespace kestrun::capture
