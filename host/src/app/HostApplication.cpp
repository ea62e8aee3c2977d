#include "app/HostApplication.hpp"

#include <glib-unix.h>
#include <libayatana-appindicator/app-indicator.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

#include "HostConfig.hpp"
#include "core/BrowserLaunch.hpp"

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

/// The browser's own profile: the host's XDG data folder, readable by the user only.
std::filesystem::path browserProfile() { return userFolder(g_get_user_data_dir()) / "browser"; }

/// Written before every start, while the browser does not run: it rewrites the file itself on exit.
void keepPasswordsOutOfProfile(const std::filesystem::path& profile) {
    std::filesystem::path file = profile / "Default" / "Preferences";
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::string current;
    if (std::ifstream in(file, std::ios::binary); in) {
        current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << preferencesWithoutPasswordSaving(current);
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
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
    application_ = gtk_application_new(config::kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(application_, "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(application_, "command-line", G_CALLBACK(onCommandLine), this);
    g_signal_connect(application_, "shutdown", G_CALLBACK(onShutdown), this);
    // Ended from outside (the session logs out, Ctrl+C): the same orderly end as closing the window, so the
    // browser has let go of its profile and the capture has stopped before the host is gone.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            +[](gpointer application) -> gboolean {
                g_application_quit(G_APPLICATION(application));
                return G_SOURCE_CONTINUE;
            },
            application_);
    }
    int status = g_application_run(G_APPLICATION(application_), argc, argv);
    return status != 0 ? status : exitStatus_;
}

// Runs only in the first instance, after the single-instance guard has made it the primary one.
void HostApplication::onStartup(GApplication*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    host->iconPath_ = writeIcon();

    // Facilities, in order: start with the session, notifications, link opening, updater, process control.
    host->autostart_ = std::make_unique<XdgAutostart>(userConfigHome(), config::kApplicationId,
                                                      config::kProductName, host->executable_);
    host->notifier_ = std::make_unique<DesktopNotifier>(config::kProductName, host->iconPath_.string());
    LinuxUpdateInstaller::Install install{host->executable_.parent_path(),
                                          host->executable_.filename().string(), std::nullopt};
    if (const char* appImage = g_getenv("APPIMAGE"); appImage != nullptr && appImage[0] == '/') {
        install.appImage = std::filesystem::path(appImage);
    }
    host->installer_ = std::make_unique<LinuxUpdateInstaller>(std::move(install), host->arguments_, [host] {
        host->captureCommands_.stopScreenshare();
        // The new host starts a browser on the same profile; this one has to be gone by then.
        if (host->window_) host->window_->shutDown();
    });

    // The three bridge commands, served by a worker pool.
    host->commands_ =
        std::make_unique<BridgeCommands>(host->captureCommands_, host->pendingUpdates_, *host->installer_);
    host->workers_ = std::make_unique<WorkerPool>(4);
    host->bridge_ = std::make_unique<BridgeEndpoint>(
        BridgeEndpoint::Facilities{*host->commands_, *host->workers_, host->mainThread_, *host->notifier_,
                                   host->urlOpener_, *host->autostart_, config::kNotificationPermission});

    host->createTrayIcon();
}

int HostApplication::onCommandLine(GApplication* application, GApplicationCommandLine*, gpointer self) {
    // The first start opens the window; a later start (handed over by a second process, whose arguments
    // and working directory are ignored, "--autostart" included) only brings it forward.
    auto* host = static_cast<HostApplication*>(self);
    if (host->window_) {
        host->window_->present();
        return 0;
    }
    if (!host->openMainWindow()) return host->exitStatus_;
    // The window is the browser's, not a GTK one: the application stays until the browser has ended.
    g_application_hold(application);
    host->startUpdateLoop();
    return 0;
}

void HostApplication::onShutdown(GApplication*, gpointer self) {
    auto* host = static_cast<HostApplication*>(self);
    if (host->bridge_) host->bridge_->detach();
    host->captureCommands_.stopScreenshare();
    if (host->window_) host->window_->shutDown();
    host->http_.cancel();
    if (host->updateLoop_) host->updateLoop_->stop();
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

bool HostApplication::openMainWindow() {
    const char* setting = g_getenv("KESTRUN_BROWSER");
    const char* searchPath = g_getenv("PATH");
    auto browser = findBrowser(setting != nullptr ? setting : "", searchPath != nullptr ? searchPath : "");
    if (!browser) {
        std::cerr << "Fehler beim Starten der Kestrun-App: " << browser.error() << std::endl;
        exitStatus_ = 1;
        return false;
    }
    std::filesystem::path profile = browserProfile();
    std::error_code error;
    bool firstStart = !std::filesystem::exists(profile, error);
    std::filesystem::create_directories(profile, error);
    std::filesystem::permissions(profile, std::filesystem::perms::owner_all, error);
    keepPasswordsOutOfProfile(profile);

    testHooks_ = testDriverHooks();
    window_ = std::make_unique<BrowserWindow>(
        assets_, mainThread_,
        BrowserWindow::Callbacks{
            [this](const std::string& binding, const std::string& payload, long long contextId) {
                if (binding == BridgeEndpoint::kBinding) {
                    bridge_->handle(payload, contextId);
                } else if (testHooks_) {
                    testHooks_->handle(binding, payload);
                }
            },
            [this](const std::string& url) {
                if (std::string failure = urlOpener_.open(url); !failure.empty())
                    std::cerr << "Adresse konnte nicht geöffnet werden: " << failure << std::endl;
            },
            [this](bool closedByUser, int exitCode) { onWindowEnded(closedByUser, exitCode); }});
    bridge_->attach(*window_);
    if (testHooks_) testHooks_->attach(*window_, *bridge_);

    BrowserLaunch launch{browser.value(), profile, config::kApplicationId, {}, std::nullopt,
                         geteuid() == 0,  {}};
    if (firstStart) launch.windowSize = std::pair{config::kInitialWidth, config::kInitialHeight};
    if (testHooks_) launch.extraFlags = testHooks_->browserFlags();
    if (launch.asRoot) {
        std::cerr
            << "Kestrun läuft als root: Chromium startet dafür ohne seine Sandbox. Starte Kestrun besser "
               "als gewöhnlicher Benutzer."
            << std::endl;
    }
    auto opened = window_->open(std::move(launch), firstStart);
    if (!opened) {
        std::cerr << "Fehler beim Starten der Kestrun-App: " << opened.error() << std::endl;
        bridge_->detach();
        window_.reset();
        exitStatus_ = 1;
        return false;
    }
    return true;
}

void HostApplication::onWindowEnded(bool closedByUser, int exitCode) {
    bridge_->detach();
    captureCommands_.stopScreenshare();
    if (!closedByUser) {
        std::cerr << "Kestrun wird beendet: das Chromium-Fenster wurde unerwartet beendet (Exit-Code "
                  << exitCode << ")." << std::endl;
        exitStatus_ = 1;
    }
    g_application_release(G_APPLICATION(application_));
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
