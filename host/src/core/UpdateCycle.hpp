#pragma once

#include "core/HttpClient.hpp"
#include "core/PendingUpdate.hpp"
#include "core/UpdateEvents.hpp"
#include "core/UpdaterSettings.hpp"

namespace kestrun::host {

/// One pass of the update loop: set up, check the manifest, download a newer package with progress events,
/// verify it and store it in `PendingUpdateSlot`. Every failure is logged and ends only this pass.
class UpdateCycle {
  public:
    UpdateCycle(UpdaterSettings settings, HttpClient& http, PendingUpdateSlot& slot, EventSink& events,
                UpdateLog& log)
        : settings_(std::move(settings)), http_(http), slot_(slot), events_(events), log_(log) {}

    void run();

  private:
    /// The package's bytes, or why they were not taken: a download past the manifest's `size` plus the
    /// margin, or past the ceiling, is stopped while it arrives.
    Outcome<std::vector<std::uint8_t>> download(const UpdateOffer& offer);

    UpdaterSettings settings_;
    HttpClient& http_;
    PendingUpdateSlot& slot_;
    EventSink& events_;
    UpdateLog& log_;
};

}  // namespace kestrun::host
