/*
 * Runs the desktop application from start to shutdown. run hands control to GApplication, which
 * calls onStartup once to build the services and the tray icon, then onCommandLine for each
 * launch. The first launch creates the web view, the window and the update loop; a later one
 * brings the window forward. The page reaches the services through the bridge, which holds
 * references to them. onShutdown silences the bridge first and then stops the work behind it.
 */
#include "app/HostApplication.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <fstream>
#include <string_view>

#include "HostConfig.hpp"
#include "app/AssetScheme.hpp"
#include "app/MediaCapture.hpp"
#include "app/TestDriverHooks.hpp"

namespace kestrun::host {

// The counts are separate because an array declared without a bound has no known size here.
extern const EmbeddedAsset kEmbeddedClient[];
extern const std::size_t kEmbeddedClientCount;
extern const EmbeddedAsset kEmbeddedIcon[];
extern const std::size_t kEmbeddedIconCount;

namespace {

std::filesystem::path userFolder(const char* base) {
    return std::filesystem::path(base) / config::kApplicationId;
}

/// Writes the application icon where the tray and the notification service can read it.
std::filesystem::path writeIcon() {
    AssetTable icons({kEmbeddedIcon, kEmbeddedIconCount});
    auto icon = icons.serve("/kestrun.png");
    std::filesystem::path folder = userFolder(g_get_user_cache_dir()) / "icons";
    std::error_code error;
    // With an error code a failure does not throw. The path is returned even if the folder or file
    // could not be written, so the start goes on without an icon.
    std::filesystem::create_directories(folder, error);
    std::filesystem::path path = folder / "kestrun.png";
    if (icon) std::ofstream(path, std::ios::binary | std::ios::trunc) << icon->body;
    return path;
}

// The page is drawn on the CPU unless KESTRUN_GPU_COMPOSITING=1: a chat window gains little from compositing
// on the graphics card, and without it the window's processes need about a third less memory.
WebKitHardwareAccelerationPolicy compositingPolicy() {
    // The value must be exactly "1"; unset, empty or "true" all turn acceleration off.
    const char* wanted = g_getenv("KESTRUN_GPU_COMPOSITING");
    return wanted != nullptr && std::string_view(wanted) == "1" ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace

HostApplication::HostApplication(std::vector<std::string> arguments, std::filesystem::path executable)
    : arguments_(std::move(arguments)),
      executable_(std::move(executable)),
      assets_({kEmbeddedClient, kEmbeddedClientCount}),
      http_(config::kUpdateCaBundle) {}

HostApplication::~HostApplication() {
    // The pointer is null if run was never called.
    if (application_ != nullptr) g_object_unref(application_);
}

int HostApplication::run(int argc, char** argv) {
    // This flag makes a second process pass its command line to the first one, where it arrives as
    // another "command-line" signal.
    application_ = gtk_application_new(config::kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(application_, "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(application_, "command-line", G_CALLBACK(onCommandLine), this);
    g_signal_connect(application_, "shutdown", G_CALLBACK(onShutdown), this);
    return g_application_run(G_APPLICATION(application_), argc, argv);
}

// Runs only in the first instance, after the single-instance guard has made it the primary one.
void HostApplication::onStartup(GApplication*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    // The icon comes first because the notifier and the tray icon below both use its path.
    host->iconPath_ = writeIcon();

    // Facilities, in order: start with the session, notifications, link opening, updater, process control.
    host->autostart_ = std::make_unique<XdgAutostart>(userConfigHome(), config::kApplicationId,
                                                      config::kProductName, host->executable_);
    host->notifier_ = std::make_unique<DesktopNotifier>(config::kProductName, host->iconPath_.string());
    LinuxUpdateInstaller::Install install{host->executable_.parent_path(),
                                          host->executable_.filename().string(), std::nullopt};
    // Just an absolute path is accepted; otherwise appImage stays empty and the installer gets the
    // executable's folder and name alone.
    if (const char* appImage = g_getenv("APPIMAGE"); appImage != nullptr && appImage[0] == '/') {
        install.appImage = std::filesystem::path(appImage);
    }
    host->installer_ = std::make_unique<LinuxUpdateInstaller>(
        std::move(install), host->arguments_, [host] { host->captureCommands_.stopScreenshare(); });

    // The three bridge commands, served by a worker pool.
    host->commands_ =
        std::make_unique<BridgeCommands>(host->captureCommands_, host->pendingUpdates_, *host->installer_);
    host->workers_ = std::make_unique<WorkerPool>(4);
    host->bridge_ = std::make_unique<BridgeEndpoint>(
        BridgeEndpoint::Facilities{*host->commands_, *host->workers_, host->mainThread_, *host->notifier_,
                                   host->urlOpener_, *host->autostart_, config::kNotificationPermission});

    host->createTrayIcon();
}

int HostApplication::onCommandLine(GApplication*, GApplicationCommandLine*, gpointer self) {
    // The first start creates the window; a later start (handed over by a second process, whose arguments
    // and working directory are ignored, "--autostart" included) only brings it forward.
    auto* host = static_cast<HostApplication*>(self);
    if (host->window_ == nullptr) {
        host->createMainWindow();
        host->startUpdateLoop();
    } else {
        host->presentMainWindow();
    }
    return 0;
}

void HostApplication::onShutdown(GApplication*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    // From here emit returns false, and events already posted find no view. The null checks cover
    // a run that ended before these objects were made; the update loop, for one, exists only after
    // the first window.
    if (host->bridge_) host->bridge_->detach();
    host->captureCommands_.stopScreenshare();
    // The update cycle uses this HTTP client, so requests are cancelled before its loop is
    // stopped.
    host->http_.cancel();
    if (host->updateLoop_) host->updateLoop_->stop();
    // Destroyed after the bridge is detached, so a command that still emits an event does not
    // reach the page.
    host->workers_.reset();
    if (host->tray_ != nullptr) g_object_unref(host->tray_);
}

void HostApplication::createTrayIcon() {
    // The indicator looks the icon up by name in a theme folder, so the path is split:
    // "icons/kestrun.png" gives the folder "icons" and the name "kestrun".
    AppIndicator* indicator = app_indicator_new(config::kApplicationId, iconPath_.stem().c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_icon_theme_path(indicator, iconPath_.parent_path().c_str());
    app_indicator_set_icon_full(indicator, iconPath_.stem().c_str(), config::kTrayTooltip);
    app_indicator_set_title(indicator, config::kTrayTooltip);
    // The indicator library registers an item only once it has a menu; an empty one keeps the tray without
    // entries and without an action.
    app_indicator_set_menu(indicator, GTK_MENU(gtk_menu_new()));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    tray_ = G_OBJECT(indicator);
}

void HostApplication::createMainWindow() {
    // Cookies, local storage and other site data go into a folder named after the application id,
    // so they outlast the process and stay apart from other programs.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", userFolder(g_get_user_data_dir()).c_str(), "base-cache-directory",
        userFolder(g_get_user_cache_dir()).c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The scheme is registered before the view loads anything, since the client's own files come
    // through it.
    registerAssetScheme(context, assets_);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    // The view holds its own reference to the context, so the local one can go.
    g_object_unref(context);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     compositingPolicy());
    // The script runs at document start, so the bridge must be attached before the load below, or
    // the first page would come up without it.
    bridge_->attach(view_);
    enableMediaCapture(view_);
    installTestDriverHooks(view_, *bridge_);

    window_ = gtk_application_window_new(application_);
    gtk_widget_set_name(window_, config::kWindowLabel);
    gtk_window_set_role(GTK_WINDOW(window_), config::kWindowLabel);
    gtk_window_set_title(GTK_WINDOW(window_), config::kWindowTitle);
    gtk_window_set_default_size(GTK_WINDOW(window_), config::kInitialWidth, config::kInitialHeight);
    GdkGeometry minimum{};
    minimum.min_width = config::kMinimumWidth;
    minimum.min_height = config::kMinimumHeight;
    // The flag tells GTK which fields to read; the other members of the structure stay zero and
    // are ignored.
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_icon_from_file(GTK_WINDOW(window_), iconPath_.c_str(), nullptr);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // GTK destroys the view with its window, so both pointers are cleared here. Detaching the
    // bridge keeps events still waiting in the main loop from using the dead view.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* host = static_cast<HostApplication*>(self);
                         host->bridge_->detach();
                         host->window_ = nullptr;
                         host->view_ = nullptr;
                     }),
                     this);

    // Comes last so that the bridge, media capture and test hooks are in place before the page's
    // code runs.
    webkit_web_view_load_uri(view_, config::kStartPage);
    gtk_widget_show_all(window_);
}

void HostApplication::presentMainWindow() {
    // There may be no window, because the destroy handler clears the pointer.
    if (window_ == nullptr) return;
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

void HostApplication::startUpdateLoop() {
    UpdaterSettings settings{config::kUpdateManifestUrl, config::kUpdatePublicKey, config::kVersion,
                             config::kUpdateTarget};
    // The cycle is made before the loop, whose callback uses it. It shares pendingUpdates_ with
    // the bridge commands, so an update found here can be reached from the page, and it sends its
    // events through the bridge.
    updateCycle_ = std::make_unique<UpdateCycle>(settings, http_, pendingUpdates_, *bridge_, updateLog_);
    // 3600 seconds are one hour.
    updateLoop_ = std::make_unique<UpdateLoop>([this] { updateCycle_->run(); }, std::chrono::seconds(3600));
    updateLoop_->start();
}

}  // namespace kestrun::host
