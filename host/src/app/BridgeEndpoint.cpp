/*
 * Carries calls from the page to the host and events from the host to the page. A call arrives in
 * onMessage, handle checks its key and picks the operation, and answer settles the page's promise.
 * The "invoke" operation runs on the worker pool and returns to the main thread for its answer;
 * the others are answered directly. Events take the opposite way: emit builds a line of JavaScript
 * and posts it to the main thread. The held permission and the key reach the page through the
 * injected script, which is rebuilt when the permission is requested.
 */
#include "app/BridgeEndpoint.hpp"

#include <sodium.h>

#include <boost/json.hpp>
#include <cctype>

#include "HostConfig.hpp"
#include "app/BridgeScript.hpp"

namespace kestrun::host {

namespace json = boost::json;

namespace {

constexpr const char* kOwnPages = "app://localhost/*";

/// Answers one page call: the page's promise resolves with this JSON text and the bridge script turns it
/// into a result or a rejection.
void answer(JSCContext* context, WebKitScriptMessageReply* reply, const CommandReply& result) {
    // A result carries JSON text and is embedded as a value, while a rejection carries plain text.
    // The result "true" becomes {"ok":true,"value":true}; the rejection "x" becomes
    // {"ok":false,"error":"x"}.
    json::object envelope{{"ok", result.ok}};
    if (result.ok) {
        boost::system::error_code error;
        // With an error code the parser does not throw; text that is not JSON gives a null value.
        envelope["value"] = json::parse(result.value, error);
    } else {
        envelope["error"] = result.value;
    }
    std::string text = json::serialize(envelope);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    // Releases the two references taken in onMessage. Each call must therefore reach answer
    // exactly once: a second answer would release them again, and a missing one would leak them
    // and leave the promise pending.
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

// A missing field and one that is not a string both read as the empty string, so callers need no
// type check.
std::string textField(const json::object& object, const char* key) {
    const json::value* value = object.if_contains(key);
    return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Quotes and escapes text, for use as a JSON result or as a JavaScript string literal.
std::string jsonText(const std::string& text) { return json::serialize(json::value(text)); }

}  // namespace

BridgeEndpoint::BridgeEndpoint(Facilities facilities) : f_(std::move(facilities)) {
    unsigned char random[32];
    // sodium_init returns 1 when the library is already initialised, so just a negative value is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium nicht verfügbar");
    randombytes_buf(random, sizeof random);
    // Two hex digits per byte and the final NUL: 32 bytes need 65 characters, and key_ holds 64.
    char hex[sizeof random * 2 + 1];
    key_ = sodium_bin2hex(hex, sizeof hex, random, sizeof random);
}

void BridgeEndpoint::attach(WebKitWebView* view) {
    view_ = view;
    content_ = webkit_web_view_get_user_content_manager(view);
    // The signal is connected before the handler is registered, so no message can arrive without a
    // receiver.
    g_signal_connect(content_, "script-message-with-reply-received::kestrunBridge", G_CALLBACK(onMessage),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "kestrunBridge",
                                                                           nullptr);
    installScript();
    attached_ = true;
}

void BridgeEndpoint::detach() {
    attached_ = false;
    view_ = nullptr;
}

void BridgeEndpoint::installScript() {
    json::object state{{"notificationPermission", heldPermission_}, {"key", key_}};
    // The trailing semicolons and white space must go so that the argument list can follow the
    // expression: "(s => 0);" becomes "(s => 0)({...});".
    std::string function = kBridgeScript;
    while (!function.empty() &&
           (std::isspace(static_cast<unsigned char>(function.back())) || function.back() == ';')) {
        function.pop_back();
    }
    std::string source = function + "(" + json::serialize(state) + ");";
    // Only the host's own pages get the bridge; a page the view was navigated to elsewhere does not.
    const gchar* ownPages[] = {kOwnPages, nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownPages, nullptr);
    // Removes the earlier copy with its outdated state. Scripts that others added to this content
    // manager are removed as well. The new copy takes effect at the next page load, as it runs at
    // document start.
    webkit_user_content_manager_remove_all_scripts(content_);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
}

gboolean BridgeEndpoint::onMessage(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
    JSCContext* context = jsc_value_get_context(message);
    // The context belongs to the message and the reply to the caller. A command is answered after
    // this function has returned, so both need a reference of their own.
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    char* text = jsc_value_to_string(message);
    static_cast<BridgeEndpoint*>(self)->handle(text != nullptr ? text : "", context, reply);
    g_free(text);
    return TRUE;
}

void BridgeEndpoint::handle(const std::string& text, JSCContext* context, WebKitScriptMessageReply* reply) {
    boost::system::error_code error;
    json::value parsed = json::parse(text, error);
    if (error || !parsed.is_object()) {
        answer(context, reply, CommandReply::rejection("Ungültige Bridge-Nachricht"));
        return;
    }
    const json::object& message = parsed.get_object();
    // The message handler is reachable from every frame, embedded pages of other sites included. Only the
    // bridge script, injected into the host's own top-level page, knows the key of this run.
    const std::string key = textField(message, "key");
    // The length is compared first because sodium_memcmp reads key_.size() bytes from both sides.
    // A message without a key yields an empty string and stops here. sodium_memcmp takes the same
    // time wherever the first difference lies.
    if (key.size() != key_.size() || sodium_memcmp(key.data(), key_.data(), key_.size()) != 0) {
        answer(context, reply,
               CommandReply::rejection("Die Host-Bridge steht nur Kestrun selbst zur Verfügung"));
        return;
    }
    const std::string op = textField(message, "op");

    if (op == "invoke") {
        std::string command = textField(message, "command");
        const json::value* args = message.if_contains("args");
        std::string arguments = args != nullptr ? json::serialize(*args) : "{}";
        // The lambda copies the command and its arguments, since handle returns before a worker
        // runs them. The answer is posted back because the WebKit and JavaScript objects belong to
        // the main thread.
        f_.workers.post([this, command, arguments, context, reply] {
            CommandReply result = f_.commands.run(command, arguments);
            f_.mainThread.post([context, reply, result] { answer(context, reply, result); });
        });
    } else if (op == "version") {
        answer(context, reply, CommandReply::result(jsonText(config::kVersion)));
    } else if (op == "requestNotificationPermission") {
        heldPermission_ = f_.permissionAnswer;
        // The web Notification API has no "prompt" state, so both prompt answers are held as
        // "default". The page still receives the configured answer itself as the result of this
        // call.
        std::string stored = heldPermission_ == "prompt" || heldPermission_ == "prompt-with-rationale"
                                 ? "default"
                                 : heldPermission_;
        heldPermission_ = stored;
        installScript();
        answer(context, reply, CommandReply::result(jsonText(f_.permissionAnswer)));
    } else if (op == "notify") {
        // Until a permission request has been answered with "granted", nothing is shown, yet the
        // call still resolves with null.
        if (heldPermission_ == "granted") {
            NotificationRequest request{textField(message, "title"), "", ""};
            if (const json::value* options = message.if_contains("options");
                options && options->is_object()) {
                request.body = textField(options->get_object(), "body");
                request.tag = textField(options->get_object(), "tag");
            }
            f_.notifier.show(request);
        }
        answer(context, reply, CommandReply::result("null"));
    } else if (op == "openExternal") {
        std::string url = textField(message, "url");
        std::string failure = f_.urlOpener.open(url);
        // An empty string from the opener means success; other text is the reason for the
        // rejection.
        answer(context, reply,
               failure.empty() ? CommandReply::result("null") : CommandReply::rejection(failure));
    } else if (op == "autostart") {
        std::string action = textField(message, "action");
        if (action == "isEnabled") {
            answer(context, reply, CommandReply::result(f_.autostart.isEnabled() ? "true" : "false"));
        } else if (action == "enable" || action == "disable") {
            auto done = action == "enable" ? f_.autostart.enable() : f_.autostart.disable();
            answer(context, reply,
                   done ? CommandReply::result("null") : CommandReply::rejection(done.error()));
        } else {
            answer(context, reply, CommandReply::rejection("Unbekannte Autostart-Aktion: " + action));
        }
    } else {
        answer(context, reply, CommandReply::rejection("Unbekannte Bridge-Operation: " + op));
    }
}

bool BridgeEndpoint::emit(const std::string& event, const std::string& payloadJson) {
    // Callable from other threads, so this early check reads the atomic flag and not view_.
    if (!attached_) return false;
    // The payload is inserted as it stands and must be valid JSON: event "progress" with payload 5
    // ends in __emit("progress",5). The leading test makes a page without the bridge ignore the
    // event.
    std::string script =
        "window.__HOST_BRIDGE__&&window.__HOST_BRIDGE__.__emit(" + jsonText(event) + "," + payloadJson + ");";
    f_.mainThread.post([this, script] {
        // The window may have closed between posting and running. True from emit thus means that
        // the event was queued, not that the page received it.
        if (view_ == nullptr) return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    });
    return true;
}

}  // namespace kestrun::host
