#pragma once

#include <gio/gio.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Notifier.hpp"

namespace kestrun::host {

/// Desktop notifications through the session bus's org.freedesktop.Notifications service. Page text is
/// escaped when the service reads markup in the body, so it shows exactly as the page wrote it.
class DesktopNotifier : public Notifier {
  public:
    DesktopNotifier(std::string appName, std::string iconPath);

    /// Called on the main thread; the bus calls are asynchronous.
    void show(const NotificationRequest& request) override;

    struct State {
        std::string appName;
        std::string iconPath;
        std::optional<bool> bodyMarkup;  ///< unknown until the service has told its capabilities
        bool busy = false;               ///< a call is on the bus
        std::deque<NotificationRequest> queue;
        std::map<std::string, guint32> idsByTag;
    };

  private:
    std::shared_ptr<State> state_;
};

/// g_app_info's default handler, or the program named by KESTRUN_URL_OPENER (started without a shell,
/// the address as its only argument).
class DesktopUrlOpener : public UrlOpener {
  public:
    std::string open(const std::string& url) override;
};

}  // namespace kestrun::host
