/*
 * Fixes which HTTP status goes with which German sentence: code picks a reason by calling a
 * factory, and whoever catches the exception reads the sentence from what() and the number from
 * status().
 */
#pragma once

#include <stdexcept>
#include <string>

namespace kestrun::preview {

// Why a link has no preview: an HTTP status for the answer and a German message meant for the user.
class PreviewFailure : public std::runtime_error {
  public:
    // The base class holds the text and hands it out through what(), so only the status needs a
    // field here.
    PreviewFailure(int status, const std::string& germanMessage)
        : std::runtime_error(germanMessage), status_(status) {}
    int status() const { return status_; }

    static PreviewFailure badUrl() { return {400, "Diese Adresse kann keine Vorschau haben."}; }
    static PreviewFailure credentialsInUrl() {
        return {400, "Adressen mit Zugangsdaten können keine Vorschau haben."};
    }
    static PreviewFailure refusedAddress() {
        return {403, "Diese Adresse ist für Vorschauen nicht erlaubt."};
    }
    // Trouble on the linked site's side shares 502, so only the text tells these cases apart.
    static PreviewFailure tooManyRedirects() { return {502, "Die Seite leitet zu oft weiter."}; }
    static PreviewFailure timedOut() { return {502, "Die Seite hat nicht rechtzeitig geantwortet."}; }
    static PreviewFailure unreachable() { return {502, "Die Seite konnte nicht geladen werden."}; }
    static PreviewFailure busy() {
        return {503, "Gerade werden zu viele Vorschauen geladen. Bitte versuche es gleich noch einmal."};
    }

  private:
    int status_;
};

}  // namespace kestrun::preview
