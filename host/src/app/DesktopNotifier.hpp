#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "platform/Notifier.hpp"

namespace kestrun::host {

/// Desktop notifications through the session bus's org.freedesktop.Notifications service.
class DesktopNotifier : public Notifier {
  public:
    DesktopNotifier(std::string appName, std::string iconPath)
        : appName_(std::move(appName)), iconPath_(std::move(iconPath)) {}

    /// Called on the main thread; the bus call is asynchronous.
    void show(const NotificationRequest& request) override;

  private:
    std::string appName_;
    std::string iconPath_;
    std::shared_ptr<std::map<std::string, guint32>> idsByTag_ =
        std::make_shared<std::map<std::string, guint32>>();
};

/// g_app_info's default handler, or the program named by KESTRUN_URL_OPENER (started without a shell,
/// the address as its only argument).
class DesktopUrlOpener : public UrlOpener {
  public:
    std::string open(const std::string& url) override;
};

}  // namespace kestrun::host
