#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/BridgeEndpoint.hpp"
#include "app/BrowserWindow.hpp"

namespace kestrun::host {

/// What a test build of the host adds so that tests can drive the real window; the shipped host is
/// linked without it and none of this exists there.
class TestDriverHooks {
  public:
    virtual ~TestDriverHooks() = default;
    /// Extra flags for the browser (stand-in cameras and microphones).
    virtual std::vector<std::string> browserFlags() const = 0;
    /// Registers the test binding and the script that runs after every load of the app page.
    virtual void attach(BrowserWindow& window, BridgeEndpoint& bridge) = 0;
    /// A call on a binding the hooks added; false when `binding` is not theirs.
    virtual bool handle(const std::string& binding, const std::string& payload) = 0;
};

/// In a test build: the hooks when KESTRUN_TEST_SCRIPT names a script, else none. In the shipped host: none.
std::unique_ptr<TestDriverHooks> testDriverHooks();

}  // namespace kestrun::host
