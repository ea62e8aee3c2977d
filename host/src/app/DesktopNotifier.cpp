#include "app/DesktopNotifier.hpp"

#include <cstdlib>

namespace kestrun::host {

namespace {

struct PendingNotification {
    std::shared_ptr<std::map<std::string, guint32>> idsByTag;
    std::string tag;
};

void notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingNotification> pending(static_cast<PendingNotification*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        g_printerr("Benachrichtigung konnte nicht angezeigt werden: %s\n", error->message);
        g_error_free(error);
        return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (!pending->tag.empty()) (*pending->idsByTag)[pending->tag] = id;
}

}  // namespace

void DesktopNotifier::show(const NotificationRequest& request) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_printerr("Benachrichtigung konnte nicht angezeigt werden: %s\n", error->message);
        g_error_free(error);
        return;
    }
    guint32 replaces = 0;
    if (!request.tag.empty()) {
        if (auto found = idsByTag_->find(request.tag); found != idsByTag_->end()) replaces = found->second;
    }
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("kestrun"));
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", appName_.c_str(), replaces, iconPath_.c_str(),
                                         request.title.c_str(), request.body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, notified,
                           new PendingNotification{idsByTag_, request.tag});
    g_object_unref(bus);
}

std::string DesktopUrlOpener::open(const std::string& url) {
    if (!isExternalLinkScheme(url)) return "Adresse wird nicht extern geöffnet: " + url;
    GError* error = nullptr;
    if (const char* opener = std::getenv("KESTRUN_URL_OPENER"); opener != nullptr && opener[0] != '\0') {
        const gchar* argv[] = {opener, url.c_str(), nullptr};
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
