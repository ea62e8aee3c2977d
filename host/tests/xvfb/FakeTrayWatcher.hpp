/*
 * Plays the desktop's tray watcher on the session bus, so a test can look at a program's tray icon
 * without a real desktop. A thread of its own runs a GLib main loop and takes registrations,
 * storing the item's bus name and object path under the mutex. The test's thread then uses these
 * to call the item directly: itemProperties() waits for a registration and reads the properties,
 * and menuEntries() counts the menu's entries. Check owned() first, since without the watcher's
 * name no program registers here.
 */
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

/// org.kde.StatusNotifierWatcher on the test's session bus: the desktop side of a tray. Records the item a
/// program registers and reads its properties back.
class FakeTrayWatcher {
  public:
    FakeTrayWatcher() {
        // The thread starts only in the body, when the mutex and condition variable declared after
        // it already exist. The wait then makes sure the name request is done before a test
        // launches its program.
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    ~FakeTrayWatcher() {
        // Safe to dereference only because the constructor waited: serve() creates loop_ before it
        // sets ready_. The join must come before the members are destroyed.
        g_main_loop_quit(loop_);
        thread_.join();
    }
    // Needs no lock, as serve() writes the value before it publishes ready_ under the mutex.
    bool owned() const { return owned_; }

    /// The string properties of the first registered item, once one registers (at most 20 s).
    std::map<std::string, std::string> itemProperties() {
        // Name and path are copied under the lock, and the D-Bus call is made without it. Holding
        // it would block the service thread if a registration came in meanwhile.
        std::string sender, path;
        {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !sender_.empty(); });
            sender = sender_;
            path = path_;
        }
        std::map<std::string, std::string> properties;
        // Still empty after the timeout means that nothing registered; the caller gets an empty
        // map, the same as when the item does not answer.
        if (sender.empty()) return properties;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // A synchronous call waits for its own reply, so this thread needs no running main loop.
        // The item has 5000 ms to answer.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, sender.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
            g_variant_new("(s)", "org.kde.StatusNotifierItem"), G_VARIANT_TYPE("(a{sv})"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) {
            GVariantIter* iter = nullptr;
            g_variant_get(reply, "(a{sv})", &iter);
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            // "{&sv}" borrows the key from the reply but returns a new reference to the value,
            // which has to be released in each round.
            while (g_variant_iter_next(iter, "{&sv}", &key, &value)) {
                // Other types, such as booleans and icon pixmaps, are left out. Object paths are
                // kept because the item gives its menu as one, and that path is what menuEntries()
                // takes.
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                    g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
                    properties[key] = g_variant_get_string(value, nullptr);
                }
                g_variant_unref(value);
            }
            g_variant_iter_free(iter);
            g_variant_unref(reply);
        }
        g_object_unref(bus);
        return properties;
    }

    /// Number of entries in the item's menu (dbusmenu layout below the root), or -1 when it cannot be read.
    int menuEntries(const std::string& menuPath) {
        // Unlike itemProperties(), this does not wait for a registration, so call it after that
        // method has returned properties.
        std::string sender;
        {
            std::lock_guard lock(mutex_);
            sender = sender_;
        }
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        const gchar* none[] = {nullptr};
        // Asks from the root entry, id 0, with depth -1 for all levels and an empty list of
        // property names, which sets no filter.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, sender.c_str(), menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
            g_variant_new("(ii^as)", 0, -1, none), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        int entries = -1;
        if (reply != nullptr) {
            // The reply is a revision followed by the layout, and the layout is an id, its
            // properties and its children. Child 1 and then child 2 therefore lead to the
            // top-level entries. An empty menu gives 0, which differs from the -1 of a failed
            // call.
            GVariant* layout = g_variant_get_child_value(reply, 1);
            GVariant* children = g_variant_get_child_value(layout, 2);
            entries = static_cast<int>(g_variant_n_children(children));
            g_variant_unref(children);
            g_variant_unref(layout);
            g_variant_unref(reply);
        }
        // Drops only the reference taken here; the session connection is shared within the process
        // and the service thread holds its own.
        g_object_unref(bus);
        return entries;
    }

  private:
    void serve() {
        GMainContext* context = g_main_context_new();
        // Must come before the object is registered, because GDBus dispatches its calls to the
        // context that is the thread's default at that moment.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        static const char* xml =
            "<node><interface name='org.kde.StatusNotifierWatcher'>"
            "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
            "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
            "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
            "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
            "<property name='ProtocolVersion' type='i' access='read'/>"
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            &FakeTrayWatcher::call, &FakeTrayWatcher::property, nullptr, {}};
        if (bus != nullptr) {
            // Registered before the name is requested: programs may register their item as soon as
            // the name appears, and the object must be there by then.
            g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply != nullptr) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                // Only reply 1, primary owner, counts. With a real watcher already on the bus the
                // value stays false.
                owned_ = result == 1;
                g_variant_unref(reply);
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Also set when the bus or the name could not be had, so the constructor returns in
            // that case too.
            ready_ = true;
        }
        changed_.notify_all();
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(node);
        if (bus != nullptr) g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Handles both methods on the service thread. The object is recovered from the user data, as a
    // static function has no this.
    static void call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeTrayWatcher*>(data);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            std::string item = service;
            {
                // Both fields change under one lock, so a reader never gets the name of one item
                // with the path of another. A caller ":1.42" passing "/item" is stored as ":1.42"
                // and "/item"; one passing "org.example.Item" is stored as that name with
                // "/StatusNotifierItem".
                std::lock_guard lock(self->mutex_);
                // An item names either its object path (on the caller's connection) or its own bus name.
                self->sender_ = item.starts_with("/") ? sender : item;
                self->path_ = item.starts_with("/") ? item : "/StatusNotifierItem";
            }
            self->changed_.notify_all();
        }
        // Neither method returns a value, so an empty reply fits both. A host registration is
        // acknowledged without being recorded.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer) {
        std::string key = name;
        // A program may ask whether a host is there to display items and skip its tray icon if
        // not, so the answer is yes.
        if (key == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (key == "ProtocolVersion") return g_variant_new_int32(0);
        // Left over is the list of registered items, declared as a string array. It is answered as
        // empty; the recorded item is visible only through this class's own methods.
        return g_variant_new_strv(nullptr, 0);
    }

    std::thread thread_;
    // Created by the service thread and used by the destructor to end it.
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool owned_ = false;
    // Guarded by mutex_. An empty sender_ means that no item has registered yet, which is the
    // condition itemProperties() waits on.
    std::string sender_, path_;
};
