#include <curl/curl.h>
#include <gtk/gtk.h>

#include <exception>
#include <iostream>

#include "app/HostApplication.hpp"

int main(int argc, char** argv) {
    try {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // GTK serves only the tray here and draws no window of its own: without OpenGL and the accessibility
        // bridge it loads neither the graphics driver nor the bridge, which would cost the host process more
        // memory than everything else it does. The browser it starts gets the environment as it was.
        const bool glWasSet = g_getenv("GDK_GL") != nullptr,
                   bridgeWasSet = g_getenv("NO_AT_BRIDGE") != nullptr;
        if (!glWasSet) g_setenv("GDK_GL", "disable", TRUE);
        if (!bridgeWasSet) g_setenv("NO_AT_BRIDGE", "1", TRUE);
        if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("keine grafische Sitzung erreichbar");
        if (!glWasSet) g_unsetenv("GDK_GL");
        if (!bridgeWasSet) g_unsetenv("NO_AT_BRIDGE");
        auto executable = kestrun::host::runningExecutable();
        if (!executable) throw std::runtime_error("eigener Programmpfad unbekannt: " + executable.error());
        std::vector<std::string> arguments(argv + 1, argv + argc);
        kestrun::host::HostApplication host(std::move(arguments), executable.value());
        return host.run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "Fehler beim Starten der Kestrun-App: " << error.what() << std::endl;
        return 1;
    }
}
