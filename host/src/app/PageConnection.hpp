#pragma once

#include <string>

namespace kestrun::host {

/// The host's hold on the app page in the window.
class PageConnection {
  public:
    virtual ~PageConnection() = default;
    /// Runs `script` in the page: in the script context `contextId`, or in the current top-level document
    /// when it is 0. Nothing happens when that document is gone.
    virtual void evaluate(const std::string& script, long long contextId = 0) = 0;
    /// The script every new document runs before its own scripts; replaces the previous one.
    virtual void setDocumentScript(const std::string& source) = 0;
};

}  // namespace kestrun::host
