#pragma once

#include <string>

#include "core/CaptureCommands.hpp"
#include "core/PendingUpdate.hpp"
#include "core/UpdateInstaller.hpp"

namespace kestrun::host {

/// The answer to a bridge call: a JSON result, or a rejection text.
struct CommandReply {
    bool ok = true;
    std::string value;  ///< JSON text of the result, or the rejection text
    static CommandReply result(std::string json) { return {true, std::move(json)}; }
    static CommandReply rejection(std::string text) { return {false, std::move(text)}; }
};

/// The host's three commands. Arguments arrive as JSON text and are checked before a command runs.
class BridgeCommands {
  public:
    BridgeCommands(CaptureCommands& capture, PendingUpdateSlot& updates, UpdateInstaller& installer)
        : capture_(capture), updates_(updates), installer_(installer) {}

    /// Runs `command`; may block (a capture stop waits up to about three seconds), so callers use a worker.
    CommandReply run(const std::string& command, const std::string& argumentsJson);

    /// `install_pending_update`: the slot is empty afterwards, whatever happens.
    CommandReply installPendingUpdate();

  private:
    CaptureCommands& capture_;
    PendingUpdateSlot& updates_;
    UpdateInstaller& installer_;
};

}  // namespace kestrun::host
