/*
 * Starts the process: sets up libcurl and GTK, finds the program's own path and hands over to
 * HostApplication. Exceptions derived from std::exception end in a message on standard error and
 * exit status 1.
 */
#include <curl/curl.h>
#include <gtk/gtk.h>

#include <exception>
#include <iostream>

#include "app/HostApplication.hpp"

int main(int argc, char** argv) {
    try {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("keine grafische Sitzung erreichbar");
        auto executable = kestrun::host::runningExecutable();
        if (!executable) throw std::runtime_error("eigener Programmpfad unbekannt: " + executable.error());
        // Copied after gtk_init_check, which removes the options GTK handles itself; argv[0] is
        // left out.
        std::vector<std::string> arguments(argv + 1, argv + argc);
        kestrun::host::HostApplication host(std::move(arguments), executable.value());
        return host.run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "Fehler beim Starten der Kestrun-App: " << error.what() << std::endl;
        return 1;
    }
}
