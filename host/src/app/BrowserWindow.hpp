#pragma once

#include <atomic>
#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/MainThread.hpp"
#include "app/PageConnection.hpp"
#include "core/AssetTable.hpp"
#include "core/BridgeGate.hpp"
#include "core/BrowserLaunch.hpp"
#include "core/DevToolsPipe.hpp"
#include "platform/linux/LinuxBrowserProcess.hpp"

namespace kestrun::host {

/// The main window: a Chromium-family browser in app mode that the host starts and drives over the
/// DevTools pipe. The host serves the embedded client on the app's origin from the executable, grants
/// camera, microphone and notifications to that origin only, hands the page's binding calls to the bridge
/// and sends every other address the window would open to the desktop's default handler.
class BrowserWindow : public PageConnection {
  public:
    struct Callbacks {
        /// A call on `binding` from the app's own top-level document (context `contextId`).
        std::function<void(const std::string& binding, const std::string& payload, long long contextId)> call;
        /// An address of another origin that the window was about to show.
        std::function<void(const std::string& url)> openElsewhere;
        /// The browser ended: `closedByUser` when its window was closed, otherwise it ended on its own
        /// (crash or kill) with `exitCode`.
        std::function<void(bool closedByUser, int exitCode)> ended;
    };

    BrowserWindow(const AssetTable& assets, MainThread& mainThread, Callbacks callbacks);
    ~BrowserWindow() override;

    /// A binding for the app page besides the bridge's (test builds add one); before open().
    void addBinding(std::string name);
    /// Runs after every load of the app page (test builds use it); before open().
    void onLoad(std::function<void()> listener);

    /// Starts the browser on the start page and loads the client; the failure in German.
    Outcome<bool> open(BrowserLaunch launch, bool firstStart);

    /// Shows the window again when it is minimised and brings it to the front.
    void present();
    /// Minimises the window (test builds use it).
    void minimise();
    /// Asks for a new outer size, as a user dragging its border would (test builds use it).
    void resize(int width, int height);
    /// Closes the window as the user's close button does; the browser then ends.
    void closeWindow();
    /// Ends the browser and waits for it (a few seconds at most).
    void shutDown();

    void evaluate(const std::string& script, long long contextId = 0) override;
    void setDocumentScript(const std::string& source) override;

  private:
    void onEvent(const boost::json::object& message);
    void onClosed();
    void attachTo(const std::string& targetId);
    void preparePage();
    void onRequestPaused(const boost::json::object& params);
    void onPageTarget(const boost::json::object& info);
    void onFirstLoad();
    void sendToPage(std::string_view method, boost::json::object params, DevToolsPipe::Answer answer = {});
    void withWindow(std::function<void(long long windowId, const std::string& state)> action);

    const AssetTable& assets_;
    MainThread& mainThread_;
    Callbacks callbacks_;
    std::string policy_;
    std::vector<std::string> bindings_;
    std::vector<std::function<void()>> loadListeners_;
    BrowserProcess process_;
    std::unique_ptr<DevToolsPipe> pipe_;
    std::string appTarget_;
    std::string session_;
    std::unique_ptr<BridgeGate> gate_;
    std::string documentScript_;
    std::string documentScriptId_;
    bool scriptInFlight_ = false;
    std::set<std::string> strayTargets_;  ///< pages the window opened besides the app page
    std::string windowClass_;
    bool firstStart_ = false;
    bool loadedOnce_ = false;
    bool appClosed_ = false;
    std::atomic<bool> ended_{false};  ///< the updater may end the browser from a worker thread
};

}  // namespace kestrun::host
