/*
 * Shows notifications over the session bus and opens links in external programs. show queues a
 * request and calls pump, which starts at most one bus call; notified or capabilitiesKnown ends
 * that call and pumps again until the queue is empty. The queue, the busy flag and the ids by tag
 * live in one State shared by the notifier and the pending call. Opening a link uses none of this
 * and reports failure as text.
 */
#include "app/DesktopNotifier.hpp"

#include <cstdlib>

namespace kestrun::host {

namespace {

using State = DesktopNotifier::State;

void pump(GDBusConnection* bus, const std::shared_ptr<State>& state);

// User data of a pending bus call, deleted by its callback. The shared pointer keeps the state
// alive even if the notifier is destroyed before the reply comes.
struct Call {
    std::shared_ptr<State> state;
    std::string tag;
};

void notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        // The id is kept so that a later notification with the same tag replaces this one.
        // Untagged ones are not recorded and never replace each other.
        if (!call->tag.empty()) call->state->idsByTag[call->tag] = id;
    } else {
        g_printerr("Benachrichtigung konnte nicht angezeigt werden: %s\n", error->message);
        g_error_free(error);
    }
    // Cleared after a failure too, otherwise the queue would stand still. The failed request has
    // already left the queue and is not tried again.
    call->state->busy = false;
    pump(G_DBUS_CONNECTION(source), call->state);
}

void capabilitiesKnown(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    bool markup = false;
    // A failed call counts as no markup support, so the body is then sent unescaped as plain text.
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr)) {
        const gchar** capabilities = nullptr;
        g_variant_get(reply, "(^a&s)", &capabilities);
        for (const gchar** capability = capabilities; capability && *capability; ++capability) {
            if (std::string(*capability) == "body-markup") markup = true;
        }
        // The "^a&s" format allocates just the array; its strings belong to the reply. The array
        // is freed alone, and the strings must not be read after the unref.
        g_free(capabilities);
        g_variant_unref(reply);
    }
    // Must be set before pump runs again, or pump would ask for the capabilities once more.
    call->state->bodyMarkup = markup;
    call->state->busy = false;
    pump(G_DBUS_CONNECTION(source), call->state);
}

/// Sends the next waiting notification. One call is on the bus at a time, so a notification learns the id
/// of an earlier one with the same tag before it is sent, however quickly they follow each other.
void pump(GDBusConnection* bus, const std::shared_ptr<State>& state) {
    if (state->busy || state->queue.empty()) return;
    state->busy = true;
    // Tests whether the answer is known, not whether it is true. The request stays in the queue
    // until the capabilities have arrived.
    if (!state->bodyMarkup) {
        // Whether the service reads markup in the body is asked once, before the first notification.
        g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "GetCapabilities", nullptr,
                               G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, capabilitiesKnown,
                               new Call{state, {}});
        return;
    }
    NotificationRequest request = std::move(state->queue.front());
    state->queue.pop_front();
    // An id of 0 asks the service for a new notification.
    guint32 replaces = 0;
    if (auto found = state->idsByTag.find(request.tag);
        !request.tag.empty() && found != state->idsByTag.end()) {
        replaces = found->second;
    }
    // With markup, "a < b" is sent as "a &lt; b"; without it, escaping would show the entity
    // literally.
    gchar* body =
        *state->bodyMarkup ? g_markup_escape_text(request.body.c_str(), -1) : g_strdup(request.body.c_str());
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("kestrun"));
    // The new variant copies the body and consumes both builders, so the body can be freed right
    // after the call has been started. The timeout of -1 leaves the display time to the service.
    g_dbus_connection_call(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", state->appName.c_str(), replaces, state->iconPath.c_str(),
                      request.title.c_str(), body, &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, notified, new Call{state, request.tag});
    g_free(body);
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string appName, std::string iconPath)
    : state_(std::make_shared<State>()) {
    state_->appName = std::move(appName);
    state_->iconPath = std::move(iconPath);
}

void DesktopNotifier::show(const NotificationRequest& request) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_printerr("Benachrichtigung konnte nicht angezeigt werden: %s\n", error->message);
        g_error_free(error);
        return;
    }
    // If a call is already under way, pump returns at once and that call's callback picks up this
    // request.
    state_->queue.push_back(request);
    pump(bus, state_);
    g_object_unref(bus);
}

std::string DesktopUrlOpener::open(const std::string& url) {
    // The scheme check comes before both ways of opening, so the program from the environment gets
    // no address that fails it.
    if (!isExternalLinkScheme(url)) return "Adresse wird nicht extern geöffnet: " + url;
    GError* error = nullptr;
    if (const char* opener = std::getenv("KESTRUN_URL_OPENER"); opener != nullptr && opener[0] != '\0') {
        const gchar* argv[] = {opener, url.c_str(), nullptr};
        // Without the search-path flag the program must be given as a full path. Success means
        // that it was started, not that it opened the address.
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                           nullptr, &error)) {
            std::string reason = error->message;
            g_error_free(error);
            return reason;
        }
        return {};
    }
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        return reason;
    }
    return {};
}

}  // namespace kestrun::host
