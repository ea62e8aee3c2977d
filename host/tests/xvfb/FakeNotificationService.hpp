/*
 * Plays the desktop's notification service on the session bus, so a test can see what a program
 * would have shown. A thread of its own runs a GLib main loop that answers the D-Bus calls, and
 * the constructor blocks until that thread has tried to claim the service name. Each Notify call
 * is stored under the mutex and announced through the condition variable on which waitFor()
 * sleeps. Check owned() first, since without the name no calls arrive here.
 */
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// org.freedesktop.Notifications on the test's session bus, recording every Notify call.
class FakeNotificationService {
  public:
    struct Shown {
        std::string appName;
        guint32 replacesId;
        std::string summary;
        std::string body;
    };

    /// `capabilities` is what GetCapabilities answers, e.g. {"body", "body-markup"}.
    explicit FakeNotificationService(std::vector<std::string> capabilities = {})
        : capabilities_(std::move(capabilities)) {
        // Started in the body and not in the initializer list: thread_ is declared before the
        // mutex and the condition variable, which serve() uses and which must already exist.
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    // loop_ is set by then, because the constructor waited for ready_, which serve() sets later
    // than loop_. Joining here keeps the thread from touching members that are being destroyed.
    ~FakeNotificationService() {
        g_main_loop_quit(loop_);
        thread_.join();
    }

    /// Waits until `count` notifications have arrived, at most 20 s; returns what arrived.
    std::vector<Shown> waitFor(std::size_t count) {
        // A timeout is not reported: the copy may hold fewer than count entries, so the caller has
        // to check its size. It can also hold more.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return shown_.size() >= count; });
        return shown_;
    }
    // Read without the lock: the value is written before ready_ is set under the mutex, and does
    // not change after that.
    bool owned() const { return owned_; }

  private:
    void serve() {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to the context that is the thread's default when the object is
        // registered. It must therefore be pushed before the registration, or the calls would not
        // reach this thread's loop.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        static const char* xml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' "
            "direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
            "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeNotificationService::call, nullptr, nullptr, {}};
        if (bus != nullptr) {
            // The object is registered before the name is requested, so a client that sees the
            // name appear already finds the object behind it.
            g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply != nullptr) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                // Reply 1 means this connection became the primary owner. Any other reply, or a
                // failed call, leaves owned_ false, for example when another service already holds
                // the name.
                owned_ = result == 1;
                g_variant_unref(reply);
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Set even without a bus or the name, so that the constructor cannot wait forever;
            // owned() then tells the outcome.
            ready_ = true;
        }
        changed_.notify_all();
        g_main_loop_run(loop_);
        // Reached only after the destructor has quit the loop, when no further calls are
        // dispatched on this thread.
        g_dbus_node_info_unref(node);
        if (bus != nullptr) g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Runs on the service thread. It is static because GDBus takes a plain function pointer; the
    // object comes back through the user data given at registration.
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeNotificationService*>(data);
        std::string name = method;
        if (name == "Notify") {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces;
            // "&s" yields pointers into parameters, which stay owned by it. The three null
            // pointers skip the actions, the hints and the timeout.
            g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                          nullptr, nullptr);
            guint32 id;
            {
                std::lock_guard lock(self->mutex_);
                self->shown_.push_back({app, replaces, summary, body});
                // The id is the new count, taken under the same lock: 1 for the first
                // notification, 2 for the second. A replacing call is also stored as a new entry
                // and gets a new id.
                id = static_cast<guint32>(self->shown_.size());
            }
            self->changed_.notify_all();
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else if (name == "GetCapabilities") {
            // "^as" expects a null-terminated array. The pointers borrow from capabilities_, which
            // outlives the call.
            std::vector<const gchar*> names;
            for (const auto& capability : self->capabilities_) names.push_back(capability.c_str());
            names.push_back(nullptr);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", names.data()));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(ssss)", "fake", "kestrun", "1", "1.2"));
        } else {
            // CloseNotification ends up here and gets an empty reply, so the caller does not wait
            // for its timeout.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // Filled before the thread starts and only read afterwards, so it needs no lock.
    std::vector<std::string> capabilities_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool owned_ = false;
    // Guarded by mutex_: appended by the service thread and copied by the test's thread.
    std::vector<Shown> shown_;
};
