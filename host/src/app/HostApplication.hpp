#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/BridgeEndpoint.hpp"
#include "app/BrowserWindow.hpp"
#include "app/DesktopNotifier.hpp"
#include "app/MainThread.hpp"
#include "app/TestDriverHooks.hpp"
#include "core/AssetTable.hpp"
#include "core/BridgeCommands.hpp"
#include "core/CaptureCommands.hpp"
#include "core/CurlHttpClient.hpp"
#include "core/PendingUpdate.hpp"
#include "core/UpdateCycle.hpp"
#include "core/UpdateLoop.hpp"
#include "core/WorkerPool.hpp"
#include "platform/linux/LinuxCaptureProcess.hpp"
#include "platform/linux/LinuxUpdateInstaller.hpp"
#include "platform/linux/XdgAutostart.hpp"

namespace kestrun::host {

/// The desktop host: single-instance guard, facilities, bridge commands, tray, main window (the browser
/// it drives) and the update loop, started in that order.
class HostApplication {
  public:
    HostApplication(std::vector<std::string> arguments, std::filesystem::path executable);
    ~HostApplication();

    /// Runs until the main window is closed (0) or its browser ended on its own (1); a second start hands
    /// over and returns 0 at once.
    int run(int argc, char** argv);

  private:
    // GLib calls plain function pointers, so the handlers are static and get the instance through
    // `self`.
    static void onStartup(GApplication* application, gpointer self);
    // The returned number becomes the exit status of the start that sent the command line.
    static int onCommandLine(GApplication* application, GApplicationCommandLine* commandLine, gpointer self);
    static void onShutdown(GApplication* application, gpointer self);

    void createTrayIcon();
    bool openMainWindow();
    void onWindowEnded(bool closedByUser, int exitCode);
    void startUpdateLoop();

    std::vector<std::string> arguments_;
    std::filesystem::path executable_;
    std::filesystem::path iconPath_;
    AssetTable assets_;
    GtkApplication* application_ = nullptr;
    GObject* tray_ = nullptr;
    std::unique_ptr<BrowserWindow> window_;
    std::unique_ptr<TestDriverHooks> testHooks_;
    int exitStatus_ = 0;

    PendingUpdateSlot pendingUpdates_;
    CaptureSlot capture_;
    LinuxCaptureProcess captureProcess_;
    // Keeps references to the two members above, so it must stay declared after them.
    CaptureCommands captureCommands_{capture_, captureProcess_};
    std::unique_ptr<LinuxUpdateInstaller> installer_;
    std::unique_ptr<BridgeCommands> commands_;
    MainThread mainThread_;
    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<DesktopNotifier> notifier_;
    DesktopUrlOpener urlOpener_;
    std::unique_ptr<XdgAutostart> autostart_;
    std::unique_ptr<BridgeEndpoint> bridge_;
    CurlHttpClient http_;
    StandardStreamsLog updateLog_;
    std::unique_ptr<UpdateCycle> updateCycle_;
    std::unique_ptr<UpdateLoop> updateLoop_;
};

}  // namespace kestrun::host
