/*
 * Starts and stops the screen capture child and keeps the running one in the shared slot. A start
 * stops the old child, finds the resource folder and the program, launches it and only then fills
 * the slot.
 */
#include "core/CaptureCommands.hpp"

namespace kestrun::host {

std::optional<std::filesystem::path> findCaptureRuntime(const std::filesystem::path& resourceFolder,
                                                        const std::string& launcher) {
    for (const auto& candidate :
         {resourceFolder / "gstreamer-runtime", resourceFolder / "_up_" / "gstreamer-runtime"}) {
        // With an error code, exists() does not throw, so an unreadable folder simply counts as
        // not found.
        std::error_code error;
        if (std::filesystem::exists(candidate / "bin" / launcher, error)) return candidate;
    }
    return std::nullopt;
}

Outcome<std::monostate> CaptureCommands::startScreenshare(const ScreenshareArguments& arguments) {
    using Result = Outcome<std::monostate>;
    // Comes before the checks, so a start that fails further down leaves no capture running.
    stopScreenshare();

    auto resources = process_.resourceFolder();
    if (!resources) return Result::failure("Ressourcen-Pfad nicht gefunden: " + resources.error());
    auto program = process_.findProgram(resources.value());
    if (!program) return Result::failure("GStreamer-Runtime nicht gefunden in " + resources.value().string());

    auto child = process_.start(*program, arguments);
    if (!child) return Result::failure("GStreamer konnte nicht gestartet werden: " + child.error());
    // The lock is free between the stop above and this put, so a parallel start may have stored
    // its child in between; that one is handed back and stopped here.
    if (auto displaced = slot_.put(child.value())) process_.stop(*displaced);
    return std::monostate{};
}

void CaptureCommands::stopScreenshare() {
    // The lock stays held while the child is stopped, so a parallel start or stop waits for it.
    slot_.modify([this](std::optional<CaptureChild>& running) {
        if (running) process_.stop(*running);
        running.reset();
    });
}

}  // namespace kestrun::host
