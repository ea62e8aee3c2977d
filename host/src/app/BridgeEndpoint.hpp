#pragma once

#include <atomic>
#include <string>

#include "app/MainThread.hpp"
#include "app/PageConnection.hpp"
#include "core/Autostart.hpp"
#include "core/BridgeCommands.hpp"
#include "core/Notifier.hpp"
#include "core/UpdateEvents.hpp"
#include "core/WorkerPool.hpp"

namespace kestrun::host {

/// The host side of __HOST_BRIDGE__: answers the page's calls (commands on the worker pool, everything
/// else on the main thread) and sends events to the page in the order they are emitted.
class BridgeEndpoint : public EventSink {
  public:
    /// The name of the page binding that carries the bridge script's calls to the host.
    static constexpr const char* kBinding = "kestrunBridge";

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

    /// Installs the bridge script for every new document; call before the first page load.
    void attach(PageConnection& page);
    /// The page is gone: events are dropped from now on.
    void detach();

    /// One call of the bridge script from the script context `contextId`, which the caller has checked to
    /// be the app's own top-level document. Main thread.
    void handle(const std::string& message, long long contextId);

    /// Thread-safe. False when there is no page to send to.
    bool emit(const std::string& event, const std::string& payloadJson) override;

  private:
    void installScript();
    void answer(long long callId, long long contextId, const CommandReply& reply);

    Facilities f_;
    PageConnection* page_ = nullptr;
    std::atomic<bool> attached_{false};
    std::string heldPermission_ = "default";
    std::string key_;  ///< random per run; only the bridge script knows it
};

}  // namespace kestrun::host
