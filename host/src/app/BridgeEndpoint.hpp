#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "app/MainThread.hpp"
#include "core/BridgeCommands.hpp"
#include "core/UpdateEvents.hpp"
#include "core/WorkerPool.hpp"
#include "platform/Autostart.hpp"
#include "platform/Notifier.hpp"

namespace kestrun::host {

/// The host side of __HOST_BRIDGE__: answers the page's calls (commands on the worker pool, everything
/// else on the main thread) and sends events to the page in the order they are emitted.
class BridgeEndpoint : public EventSink {
  public:
    struct Facilities {
        BridgeCommands& commands;
        WorkerPool& workers;
        MainThread& mainThread;
        Notifier& notifier;
        UrlOpener& urlOpener;
        Autostart& autostart;
        std::string permissionAnswer;  ///< what the host answers to a notification permission request
    };

    explicit BridgeEndpoint(Facilities facilities);

    /// Injects the bridge script and registers the message handler; call before the first page load.
    void attach(WebKitWebView* view);
    /// The view is gone: events are dropped from now on.
    void detach();

    /// Thread-safe. False when there is no page to send to.
    bool emit(const std::string& event, const std::string& payloadJson) override;

  private:
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handle(const std::string& message, JSCContext* context, WebKitScriptMessageReply* reply);
    void installScript();

    Facilities f_;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::atomic<bool> attached_{false};
    std::string heldPermission_ = "default";
    std::string key_;  ///< random per run; only the injected bridge script sends it
};

}  // namespace kestrun::host
