#pragma once

#include <string>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// Start with the user's session. The registered command line is the executable with "--autostart".
class Autostart {
  public:
    virtual ~Autostart() = default;
    virtual Outcome<std::monostate> enable() = 0;
    virtual Outcome<std::monostate> disable() = 0;
    virtual bool isEnabled() const = 0;
};

}  // namespace kestrun::host
