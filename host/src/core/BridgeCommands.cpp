/*
 * Maps a command name from the page to the capture or update code and turns each outcome into a
 * CommandReply. Commands without a value of their own answer with the JSON text "null".
 */
#include "core/BridgeCommands.hpp"

#include <boost/json.hpp>

namespace kestrun::host {

CommandReply BridgeCommands::run(const std::string& command, const std::string& argumentsJson) {
    if (command == "start_screenshare") {
        boost::system::error_code error;
        boost::json::value arguments = boost::json::parse(argumentsJson, error);
        if (error) return CommandReply::rejection("Ungültige Argumente für start_screenshare: kein JSON");
        auto parsed = parseScreenshareArguments(arguments);
        // Valid JSON can still hold unusable arguments; the parser's own text then goes back to
        // the page.
        if (!parsed) return CommandReply::rejection(parsed.error());
        auto started = capture_.startScreenshare(parsed.value());
        return started ? CommandReply::result("null") : CommandReply::rejection(started.error());
    }
    if (command == "stop_screenshare") {
        capture_.stopScreenshare();
        return CommandReply::result("null");
    }
    if (command == "install_pending_update") return installPendingUpdate();
    return CommandReply::rejection("Unbekannter Befehl: " + command);
}

CommandReply BridgeCommands::installPendingUpdate() {
    // The update is taken before the installation starts, so after a failed attempt the next call
    // is rejected until a new update is put in.
    auto pending = updates_.take();
    if (!pending) return CommandReply::rejection("Kein Update bereit");
    auto installed = installer_.install(*pending);
    if (!installed) return CommandReply::rejection(installed.error());
    auto restarted = installer_.restart();
    // Getting here means the old process is still running, so even a restart() that reports no
    // error is answered as a failure.
    return CommandReply::rejection(restarted ? "Neustart nach dem Update ist fehlgeschlagen"
                                             : restarted.error());
}

}  // namespace kestrun::host
