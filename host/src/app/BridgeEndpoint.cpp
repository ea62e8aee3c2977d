/*
 * Turns the bridge script's JSON calls into work for the host's facilities and sends results and
 * events back as small scripts evaluated in the page. A call enters through `handle`, is checked
 * for its number and key, is dispatched by its "op" and leaves through `answer`. Commands make a
 * detour over the worker pool and return to the main thread before they are answered, because
 * `page_` is used only there. Other threads may call just `emit`, which reads the atomic
 * `attached_` and leaves `page_` to the task it posts.
 */
#include "app/BridgeEndpoint.hpp"

#include <sodium.h>

#include <boost/json.hpp>
#include <cctype>

#include "HostConfig.hpp"
#include "app/BridgeScript.hpp"
#include "core/AppOrigin.hpp"

namespace kestrun::host {

namespace json = boost::json;

namespace {

// A missing member and one that is not a string both read as empty, so callers cannot tell them
// from "".
std::string textField(const json::object& object, const char* key) {
    const json::value* value = object.if_contains(key);
    return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Quotes and escapes the text, so it can stand as a JSON value or as a literal inside a script.
std::string jsonText(const std::string& text) { return json::serialize(json::value(text)); }

}  // namespace

BridgeEndpoint::BridgeEndpoint(Facilities facilities) : f_(std::move(facilities)) {
    unsigned char random[32];
    if (sodium_init() < 0) throw std::runtime_error("libsodium nicht verfügbar");
    randombytes_buf(random, sizeof random);
    // Two hex digits per byte plus the terminating zero: 32 random bytes need 65 characters and
    // give a key of 64.
    char hex[sizeof random * 2 + 1];
    key_ = sodium_bin2hex(hex, sizeof hex, random, sizeof random);
}

void BridgeEndpoint::attach(PageConnection& page) {
    page_ = &page;
    installScript();
    // Set last, so that `emit` reports false until the script has been handed to the page.
    attached_ = true;
}

void BridgeEndpoint::detach() {
    attached_ = false;
    page_ = nullptr;
}

void BridgeEndpoint::installScript() {
    json::object state{{"notificationPermission", heldPermission_},
                       {"key", key_},
                       {"origin", std::string(kAppOrigin)},
                       {"binding", kBinding}};
    std::string function = kBridgeScript;
    // A semicolon left at the end would cut the function expression off from its argument list:
    // "f;\n" has to become "f" to give "f({…});".
    while (!function.empty() &&
           (std::isspace(static_cast<unsigned char>(function.back())) || function.back() == ';')) {
        function.pop_back();
    }
    if (page_ != nullptr) page_->setDocumentScript(function + "(" + json::serialize(state) + ");");
}

/// The page's promise for call `callId` settles with this: the bridge script turns the envelope into a
/// result or a rejection.
void BridgeEndpoint::answer(long long callId, long long contextId, const CommandReply& reply) {
    // A command can finish after `detach`; its answer is then dropped.
    if (page_ == nullptr) return;
    json::object envelope{{"ok", reply.ok}};
    if (reply.ok) {
        boost::system::error_code error;
        // A successful reply holds JSON text, parsed here so that "true" arrives as a boolean; a
        // rejection's text stays a plain string.
        envelope["value"] = json::parse(reply.value, error);
    } else {
        envelope["error"] = reply.value;
    }
    page_->evaluate("window.__HOST_BRIDGE__&&window.__HOST_BRIDGE__.__reply(" + std::to_string(callId) + "," +
                        json::serialize(envelope) + ");",
                    contextId);
}

void BridgeEndpoint::handle(const std::string& text, long long contextId) {
    boost::system::error_code error;
    json::value parsed = json::parse(text, error);
    if (error || !parsed.is_object()) return;  // no call number to answer to
    const json::object& message = parsed.get_object();
    const json::value* callValue = message.if_contains("call");
    if (callValue == nullptr || !callValue->is_int64()) return;
    const long long call = callValue->get_int64();
    auto reply = [this, call, contextId](const CommandReply& result) { answer(call, contextId, result); };
    // The context was checked by the caller; the key of this run is a second lock: only the bridge script
    // knows it, and it keeps the key inside its own closure.
    const std::string key = textField(message, "key");
    // The lengths are compared first because sodium_memcmp reads `key_.size()` bytes from both
    // sides; a missing key has length 0 and is refused here.
    if (key.size() != key_.size() || sodium_memcmp(key.data(), key_.data(), key_.size()) != 0) {
        reply(CommandReply::rejection("Die Host-Bridge steht nur Kestrun selbst zur Verfügung"));
        return;
    }
    const std::string op = textField(message, "op");

    if (op == "invoke") {
        std::string command = textField(message, "command");
        const json::value* args = message.if_contains("args");
        std::string arguments = args != nullptr ? json::serialize(*args) : "{}";
        // The lambda copies what it needs, since `message` ends with this call. It holds a bare
        // `this`, so the endpoint must outlive queued tasks.
        f_.workers.post([this, command, arguments, reply] {
            CommandReply result = f_.commands.run(command, arguments);
            f_.mainThread.post([reply, result] { reply(result); });
        });
    } else if (op == "version") {
        reply(CommandReply::result(jsonText(config::kVersion)));
    } else if (op == "requestNotificationPermission") {
        heldPermission_ = f_.permissionAnswer;
        // The held state folds both prompt answers into "default", while the reply carries the
        // host's answer unchanged: "prompt" is stored as "default" but returned as "prompt".
        std::string stored = heldPermission_ == "prompt" || heldPermission_ == "prompt-with-rationale"
                                 ? "default"
                                 : heldPermission_;
        heldPermission_ = stored;
        // The state is baked into the script text, so later documents see the new permission only
        // if it is installed again.
        installScript();
        reply(CommandReply::result(jsonText(f_.permissionAnswer)));
    } else if (op == "notify") {
        // Without a granted permission request earlier in this run nothing is shown, yet the call
        // still resolves with null.
        if (heldPermission_ == "granted") {
            NotificationRequest request{textField(message, "title"), "", ""};
            if (const json::value* options = message.if_contains("options");
                options && options->is_object()) {
                request.body = textField(options->get_object(), "body");
                request.tag = textField(options->get_object(), "tag");
            }
            f_.notifier.show(request);
        }
        reply(CommandReply::result("null"));
    } else if (op == "openExternal") {
        std::string url = textField(message, "url");
        std::string failure = f_.urlOpener.open(url);
        reply(failure.empty() ? CommandReply::result("null") : CommandReply::rejection(failure));
    } else if (op == "autostart") {
        std::string action = textField(message, "action");
        if (action == "isEnabled") {
            reply(CommandReply::result(f_.autostart.isEnabled() ? "true" : "false"));
        } else if (action == "enable" || action == "disable") {
            auto done = action == "enable" ? f_.autostart.enable() : f_.autostart.disable();
            reply(done ? CommandReply::result("null") : CommandReply::rejection(done.error()));
        } else {
            reply(CommandReply::rejection("Unbekannte Autostart-Aktion: " + action));
        }
    } else {
        reply(CommandReply::rejection("Unbekannte Bridge-Operation: " + op));
    }
}

bool BridgeEndpoint::emit(const std::string& event, const std::string& payloadJson) {
    if (!attached_) return false;
    // The payload goes into the script as it stands and must already be valid JSON; only the event
    // name is quoted here.
    std::string script =
        "window.__HOST_BRIDGE__&&window.__HOST_BRIDGE__.__emit(" + jsonText(event) + "," + payloadJson + ");";
    f_.mainThread.post([this, script] {
        // Checked again because the page may have been detached while the task waited; true from
        // `emit` means queued, not delivered.
        if (page_ != nullptr) page_->evaluate(script);
    });
    return true;
}

}  // namespace kestrun::host
