/*
 * Lets an external test drive the page and the window. A script read once at installation is run
 * after each finished load, and the page sends JSON objects back over a message channel, where
 * "op" picks the action. Both callbacks share one Hooks object, which borrows the bridge and the
 * view, so these must live as long as signals can arrive.
 */
#include "app/TestDriverHooks.hpp"

#include <boost/json.hpp>
#include <fstream>
#include <iostream>
#include <iterator>

namespace kestrun::host {

namespace json = boost::json;

namespace {

struct Hooks {
    BridgeEndpoint* bridge;
    WebKitWebView* view;
    std::string script;
};

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto* hooks = static_cast<Hooks*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
    boost::system::error_code error;
    // A null text is parsed as "", which is not valid JSON, so it ends at the check below like
    // other malformed input.
    json::value parsed = json::parse(text != nullptr ? text : "", error);
    g_free(text);
    if (error || !parsed.is_object()) return;
    const json::object& request = parsed.get_object();
    // A missing field and one that is not a string both read as "", so a message without a usable
    // "op" matches no branch and does nothing.
    auto field = [&](const char* key) {
        const json::value* value = request.if_contains(key);
        return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
    };
    std::string op = field("op");
    if (op == "log") {
        std::cout << "KESTRUN-TEST " << field("text") << std::endl;
    } else if (op == "emit") {
        // The payload is JSON text inside a JSON string, so it needs a parse of its own; if that
        // fails, no event is sent.
        json::value payload = json::parse(field("payload"), error);
        if (!error) hooks->bridge->emit(field("event"), json::serialize(payload));
    } else if (op == "hide") {
        gtk_widget_hide(gtk_widget_get_toplevel(GTK_WIDGET(hooks->view)));
    } else if (op == "close") {
        gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(hooks->view))));
    }
}

}  // namespace

void installTestDriverHooks(WebKitWebView* view, BridgeEndpoint& bridge) {
    const char* path = g_getenv("KESTRUN_TEST_SCRIPT");
    // An unset and an empty variable both leave the web view untouched.
    if (path == nullptr || path[0] == '\0') return;
    std::ifstream in(path);
    auto* hooks =
        new Hooks{&bridge, view, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    // Stand-in cameras and microphones, so capture can be exercised on a machine without devices.
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    // Connected before the handler is registered, so no early message from the page is lost.
    g_signal_connect(content, "script-message-received::kestrunTest", G_CALLBACK(onMessage), hooks);
    webkit_user_content_manager_register_script_message_handler(content, "kestrunTest");
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer data) {
                         auto* state = static_cast<Hooks*>(data);
                         // The signal also fires when a load starts, is redirected or is
                         // committed.
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         webkit_web_view_evaluate_javascript(loaded, state->script.c_str(), -1, nullptr,
                                                             "kestrun-test.js", nullptr, nullptr, nullptr);
                     }),
                     hooks);
}

}  // namespace kestrun::host
