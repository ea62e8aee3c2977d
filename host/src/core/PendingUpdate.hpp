#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LockedSlot.hpp"
#include "core/UpdateManifest.hpp"

namespace kestrun::host {

/// A downloaded update package that has passed the signature check, with what is needed to install it.
struct PendingUpdate {
    std::string currentVersion;
    UpdateOffer offer;
    std::vector<std::uint8_t> bytes;
};

/// Written by the update loop, emptied by `install_pending_update`.
class PendingUpdateSlot : public LockedSlot<PendingUpdate> {};

}  // namespace kestrun::host
