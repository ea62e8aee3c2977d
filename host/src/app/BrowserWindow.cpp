#include "app/BrowserWindow.hpp"

#include <malloc.h>

#include <boost/json.hpp>
#include <iostream>

#include "HostConfig.hpp"
#include "app/WindowLimits.hpp"
#include "core/AppOrigin.hpp"
#include "core/Notifier.hpp"

namespace kestrun::host {

namespace json = boost::json;

namespace {

std::string textOf(const json::object& object, const char* key) {
    const json::value* value = object.if_contains(key);
    return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

const json::object& objectOf(const json::object& object, const char* key) {
    static const json::object empty;
    const json::value* value = object.if_contains(key);
    return value != nullptr && value->is_object() ? value->get_object() : empty;
}

/// A failed answer is worth a line on standard error; the window goes on.
DevToolsPipe::Answer reportFailure(std::string what) {
    return [what = std::move(what)](const json::object&, const std::string& error) {
        if (!error.empty())
            std::cerr << "Browserfenster: " << what << " fehlgeschlagen: " << error << std::endl;
    };
}

std::string appStartPage() { return std::string(kAppOrigin) + "/index.html"; }

}  // namespace

BrowserWindow::BrowserWindow(const AssetTable& assets, MainThread& mainThread, Callbacks callbacks)
    : assets_(assets),
      mainThread_(mainThread),
      callbacks_(std::move(callbacks)),
      policy_(appPagePolicy(buildOriginsOf(assets))),
      bindings_{"kestrunBridge"} {}

BrowserWindow::~BrowserWindow() { shutDown(); }

void BrowserWindow::addBinding(std::string name) { bindings_.push_back(std::move(name)); }

void BrowserWindow::onLoad(std::function<void()> listener) { loadListeners_.push_back(std::move(listener)); }

Outcome<bool> BrowserWindow::open(BrowserLaunch launch, bool firstStart) {
    firstStart_ = firstStart;
    windowClass_ = launch.applicationId;
    launch.startUrl = blankStartPage();
    auto started = spawnBrowser(browserArguments(launch));
    if (!started) {
        return Outcome<bool>::failure("Chromium („" + launch.executable.string() +
                                      "“) ließ sich nicht starten: " + started.error());
    }
    process_ = started.value();
    pipe_ = std::make_unique<DevToolsPipe>(
        process_.toBrowser, process_.fromBrowser,
        DevToolsPipe::Handlers{[this](std::function<void()> task) { mainThread_.post(std::move(task)); },
                               [this](const json::object& message) { onEvent(message); },
                               [this] { onClosed(); }});
    // The window the browser opened on its start page is the app's; every page target is reported.
    pipe_->send("Target.setDiscoverTargets", {{"discover", true}}, {},
                reportFailure("Target.setDiscoverTargets"));
    return true;
}

void BrowserWindow::onEvent(const json::object& message) {
    const std::string method = textOf(message, "method");
    const json::object& params = objectOf(message, "params");
    const std::string session = textOf(message, "sessionId");

    if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
        onPageTarget(objectOf(params, "targetInfo"));
        return;
    }
    if (method == "Target.targetDestroyed") {
        std::string target = textOf(params, "targetId");
        if (target == appTarget_) appClosed_ = true;
        strayTargets_.erase(target);
        return;
    }
    if (session.empty() || session != session_) return;

    if (method == "Fetch.requestPaused") {
        onRequestPaused(params);
    } else if (method == "Runtime.executionContextCreated") {
        gate_->contextCreated(objectOf(params, "context"));
    } else if (method == "Runtime.executionContextDestroyed") {
        if (const json::value* id = params.if_contains("executionContextId"); id && id->is_int64())
            gate_->contextDestroyed(id->get_int64());
    } else if (method == "Runtime.executionContextsCleared") {
        gate_->contextsCleared();
    } else if (method == "Runtime.bindingCalled") {
        const json::value* context = params.if_contains("executionContextId");
        if (context == nullptr || !context->is_int64()) return;
        if (!gate_->admits(context->get_int64())) {
            std::cerr << "Browserfenster: Aufruf von " << textOf(params, "name")
                      << " aus einem fremden Dokument abgewiesen" << std::endl;
            return;
        }
        if (callbacks_.call)
            callbacks_.call(textOf(params, "name"), textOf(params, "payload"), context->get_int64());
    } else if (method == "Page.loadEventFired") {
        if (gate_->appContext() == 0) return;  // the start page, or a page that was refused
        if (!loadedOnce_) onFirstLoad();
        for (auto& listener : loadListeners_) listener();
    } else if (method == "Inspector.targetCrashed") {
        std::cerr << "Browserfenster: die Seite ist abgestürzt und wird neu geladen" << std::endl;
        sendToPage("Page.navigate", {{"url", appStartPage()}}, reportFailure("Page.navigate"));
    }
}

void BrowserWindow::onPageTarget(const json::object& info) {
    if (textOf(info, "type") != "page") return;
    const std::string target = textOf(info, "targetId");
    if (appTarget_.empty()) {
        attachTo(target);
        return;
    }
    if (target == appTarget_) return;
    // Another window or tab (a link the page opened itself): its address goes to the desktop's browser.
    const std::string url = textOf(info, "url");
    if (url.empty() || url == "about:blank" || strayTargets_.contains(target)) return;
    strayTargets_.insert(target);
    if (!onAppOrigin(url) && isExternalLinkScheme(url) && callbacks_.openElsewhere)
        callbacks_.openElsewhere(url);
    pipe_->send("Target.closeTarget", {{"targetId", target}}, {}, reportFailure("Target.closeTarget"));
}

void BrowserWindow::attachTo(const std::string& targetId) {
    appTarget_ = targetId;
    // The top-level frame of a page target carries the target's id.
    gate_ = std::make_unique<BridgeGate>(std::string(kAppOrigin), targetId);
    pipe_->send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                [this](const json::object& result, const std::string& error) {
                    if (!error.empty()) {
                        std::cerr << "Browserfenster: Seite nicht erreichbar: " << error << std::endl;
                        shutDown();
                        return;
                    }
                    session_ = textOf(result, "sessionId");
                    preparePage();
                });
}

void BrowserWindow::preparePage() {
    // In this order: nothing of the app's origin may reach the network, the bindings and the bridge script
    // exist before the first document, and the permissions before the first request for them.
    json::array patterns{
        json::object{{"urlPattern", std::string(kAppOrigin) + "/*"}, {"requestStage", "Request"}},
        json::object{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
    };
    sendToPage("Fetch.enable", {{"patterns", std::move(patterns)}}, reportFailure("Fetch.enable"));
    for (const auto& name : bindings_)
        sendToPage("Runtime.addBinding", {{"name", name}}, reportFailure("Runtime.addBinding"));
    sendToPage("Runtime.enable", {}, reportFailure("Runtime.enable"));
    sendToPage("Page.enable", {}, reportFailure("Page.enable"));
    if (!documentScript_.empty()) setDocumentScript(documentScript_);
    // Each grant replaces the origin's earlier ones. The backend is often on this machine or the local
    // network, which a page of another address space may reach only with the network permissions; a
    // browser that predates them refuses the whole list, so it is asked for without them then.
    json::array permissions{"audioCapture", "videoCapture", "notifications"};
    json::array withNetworks = permissions;
    for (const char* network : {"localNetworkAccess", "loopbackNetwork", "localNetwork"})
        withNetworks.push_back(network);
    pipe_->send("Browser.grantPermissions",
                {{"origin", std::string(kAppOrigin)}, {"permissions", withNetworks}}, {},
                [this, permissions](const json::object&, const std::string& error) {
                    if (error.empty()) return;
                    pipe_->send("Browser.grantPermissions",
                                {{"origin", std::string(kAppOrigin)}, {"permissions", permissions}}, {},
                                reportFailure("Browser.grantPermissions"));
                });
    sendToPage("Page.navigate", {{"url", appStartPage()}}, reportFailure("Page.navigate"));
}

void BrowserWindow::onRequestPaused(const json::object& params) {
    const std::string requestId = textOf(params, "requestId");
    const json::object& request = objectOf(params, "request");
    const std::string url = textOf(request, "url");
    if (onAppOrigin(url)) {
        sendToPage("Fetch.fulfillRequest",
                   fulfilment(requestId, answerAppRequest(assets_, textOf(request, "method"), url, policy_)),
                   reportFailure("Fetch.fulfillRequest"));
        return;
    }
    // Embedded frames (the chat's players) load as they are; the window itself stays on the app.
    if (textOf(params, "frameId") != appTarget_) {
        sendToPage("Fetch.continueRequest", {{"requestId", requestId}},
                   reportFailure("Fetch.continueRequest"));
        return;
    }
    // "No content" ends a navigation without leaving the page that started it; a failed request would show
    // the browser's error page instead of the app.
    sendToPage("Fetch.fulfillRequest", {{"requestId", requestId}, {"responseCode", 204}, {"body", ""}},
               reportFailure("Fetch.fulfillRequest"));
    if (isExternalLinkScheme(url) && callbacks_.openElsewhere) callbacks_.openElsewhere(url);
}

void BrowserWindow::onFirstLoad() {
    loadedOnce_ = true;
    // Serving the client passed a few megabytes through the heap (decompressed, encoded, framed); hand them
    // back instead of keeping them for the rest of the session.
    malloc_trim(0);
    // The start page is no place to go back to.
    sendToPage("Page.resetNavigationHistory", {}, reportFailure("Page.resetNavigationHistory"));
    // The browser sizes the whole window; the limit and the first start's size are the page's.
    sendToPage(
        "Runtime.evaluate",
        {{"expression", "[outerWidth - innerWidth, outerHeight - innerHeight]"}, {"returnByValue", true}},
        [this](const json::object& result, const std::string& error) {
            if (!error.empty()) return;
            const json::value* value = objectOf(result, "result").if_contains("value");
            if (value == nullptr || !value->is_array() || value->get_array().size() != 2) return;
            auto frame = [&](std::size_t i) {
                const json::value& entry = value->get_array()[i];
                return entry.is_number() ? static_cast<int>(entry.to_number<double>()) : 0;
            };
            if (!setMinimumWindowSize(process_.pid, windowClass_, config::kMinimumWidth + frame(0),
                                      config::kMinimumHeight + frame(1))) {
                std::cerr << "Browserfenster: keine Mindestgröße gesetzt (kein X11-Fenster gefunden)"
                          << std::endl;
            }
            if (!firstStart_) return;
            int width = config::kInitialWidth + frame(0);
            int height = config::kInitialHeight + frame(1);
            withWindow([this, width, height](long long windowId, const std::string& state) {
                if (state != "normal") return;
                pipe_->send("Browser.setWindowBounds",
                            {{"windowId", windowId}, {"bounds", {{"width", width}, {"height", height}}}}, {},
                            reportFailure("Browser.setWindowBounds"));
            });
        });
}

void BrowserWindow::withWindow(std::function<void(long long, const std::string&)> action) {
    if (!pipe_ || appTarget_.empty()) return;
    pipe_->send("Browser.getWindowForTarget", {{"targetId", appTarget_}}, {},
                [action = std::move(action)](const json::object& result, const std::string& error) {
                    const json::value* id = result.if_contains("windowId");
                    if (!error.empty() || id == nullptr || !id->is_int64()) return;
                    action(id->get_int64(), textOf(objectOf(result, "bounds"), "windowState"));
                });
}

void BrowserWindow::present() {
    withWindow([this](long long windowId, const std::string& state) {
        if (state == "minimized") {
            pipe_->send("Browser.setWindowBounds",
                        {{"windowId", windowId}, {"bounds", {{"windowState", "normal"}}}}, {},
                        reportFailure("Browser.setWindowBounds"));
        }
        sendToPage("Page.bringToFront", {}, reportFailure("Page.bringToFront"));
    });
}

void BrowserWindow::minimise() {
    withWindow([this](long long windowId, const std::string&) {
        pipe_->send("Browser.setWindowBounds",
                    {{"windowId", windowId}, {"bounds", {{"windowState", "minimized"}}}}, {},
                    reportFailure("Browser.setWindowBounds"));
    });
}

void BrowserWindow::resize(int width, int height) {
    withWindow([this, width, height](long long windowId, const std::string&) {
        pipe_->send("Browser.setWindowBounds",
                    {{"windowId", windowId}, {"bounds", {{"width", width}, {"height", height}}}}, {},
                    reportFailure("Browser.setWindowBounds"));
    });
}

void BrowserWindow::closeWindow() {
    if (pipe_ && !appTarget_.empty())
        pipe_->send("Target.closeTarget", {{"targetId", appTarget_}}, {},
                    reportFailure("Target.closeTarget"));
}

void BrowserWindow::shutDown() {
    if (!pipe_ || ended_.exchange(true)) return;
    pipe_->close();  // the browser ends when it reads the end of its pipe
    awaitBrowserEnd(process_.pid, std::chrono::seconds(3));
}

void BrowserWindow::onClosed() {
    if (ended_.exchange(true)) return;
    int exitCode = awaitBrowserEnd(process_.pid, std::chrono::seconds(3));
    if (callbacks_.ended) callbacks_.ended(appClosed_, exitCode);
}

void BrowserWindow::evaluate(const std::string& script, long long contextId) {
    if (session_.empty()) return;
    json::object params{{"expression", script}};
    if (contextId != 0) params["contextId"] = contextId;
    // A context that is gone answers with an error; the page it belonged to is gone too.
    sendToPage("Runtime.evaluate", std::move(params));
}

void BrowserWindow::setDocumentScript(const std::string& source) {
    documentScript_ = source;
    if (session_.empty() || scriptInFlight_) return;  // the answer in flight installs the newest one
    if (!documentScriptId_.empty()) {
        sendToPage("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", documentScriptId_}},
                   reportFailure("Page.removeScriptToEvaluateOnNewDocument"));
        documentScriptId_.clear();
    }
    scriptInFlight_ = true;
    sendToPage("Page.addScriptToEvaluateOnNewDocument", {{"source", source}},
               [this, source](const json::object& result, const std::string& error) {
                   scriptInFlight_ = false;
                   if (!error.empty()) {
                       std::cerr << "Browserfenster: Bridge-Skript nicht installiert: " << error << std::endl;
                       return;
                   }
                   documentScriptId_ = textOf(result, "identifier");
                   // Two scripts would race for the binding; a newer one replaces this one now.
                   if (source != documentScript_) setDocumentScript(documentScript_);
               });
}

void BrowserWindow::sendToPage(std::string_view method, json::object params, DevToolsPipe::Answer answer) {
    if (pipe_ && !session_.empty()) pipe_->send(method, std::move(params), session_, std::move(answer));
}

}  // namespace kestrun::host
