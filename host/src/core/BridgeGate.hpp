#pragma once

#include <boost/json/object.hpp>
#include <map>
#include <string>

namespace kestrun::host {

/// Which of the page's script contexts may call the host bridge: only the app's own top-level document in
/// its main world. Embedded frames, pages of other origins the window might reach and isolated worlds
/// are refused, whatever they send. Fed with the Runtime domain's context events.
class BridgeGate {
  public:
    BridgeGate(std::string appOrigin, std::string topFrameId);

    /// Runtime.executionContextCreated's `context`.
    void contextCreated(const boost::json::object& context);
    void contextDestroyed(long long id);
    void contextsCleared();

    bool admits(long long contextId) const;
    /// The context of the app's top-level document, or 0 when none is loaded right now.
    long long appContext() const;

  private:
    std::string appOrigin_;
    std::string topFrameId_;
    std::map<long long, bool> contexts_;  ///< every live context: whether it is the app's own
};

}  // namespace kestrun::host
