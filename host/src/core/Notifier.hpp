#pragma once

#include <string>

namespace kestrun::host {

/// A system notification built from a page's `new Notification(title, options)`.
struct NotificationRequest {
    std::string title;
    std::string body;
    std::string tag;  ///< a later notification with the same tag replaces the earlier one
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void show(const NotificationRequest& request) = 0;
};

/// Opens an address with the desktop's default handler.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Empty on success, otherwise the reason.
    virtual std::string open(const std::string& url) = 0;
};

/// Only these schemes leave the host for the desktop's handler.
bool isExternalLinkScheme(const std::string& url);

}  // namespace kestrun::host
