#include "app/TestDriverHooks.hpp"

namespace kestrun::host {

// The shipped host: no script, no stand-in devices, whatever the environment says.
std::unique_ptr<TestDriverHooks> testDriverHooks() { return nullptr; }

}  // namespace kestrun::host
