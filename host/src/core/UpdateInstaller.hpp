#pragma once

#include <variant>

#include "core/Outcome.hpp"
#include "core/PendingUpdate.hpp"

namespace kestrun::host {

/// This platform's installer step for a verified update package.
class UpdateInstaller {
  public:
    virtual ~UpdateInstaller() = default;

    /// Installs the package. On success the host may already be on its way out; otherwise the error text.
    virtual Outcome<std::monostate> install(const PendingUpdate& update) = 0;

    /// Starts the program anew and ends this process; returns only with the reason it could not.
    virtual Outcome<std::monostate> restart() = 0;
};

}  // namespace kestrun::host
