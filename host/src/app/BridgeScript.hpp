#pragma once

namespace kestrun::host {

/// The page-side bridge: a function expression that the host calls with its state object.
extern const char* const kBridgeScript;

}  // namespace kestrun::host
