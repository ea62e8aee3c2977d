/*
 * Builds ready-made refusals, pairing a RefusalKind with its German sentence, so that code
 * checking an address can simply throw one, as acceptPreviewUrl does.
 */
#pragma once

#include "domain/Refusal.hpp"

// Why a link has no preview, as refusals with the German text the user reads.
namespace kestrun::preview::failure {

using domain::Refusal;
using domain::RefusalKind;

// Functions defined in a header need inline, since several source files may include it.
inline Refusal badUrl() { return {RefusalKind::BadRequest, "Diese Adresse kann keine Vorschau haben."}; }
inline Refusal credentialsInUrl() {
    return {RefusalKind::BadRequest, "Adressen mit Zugangsdaten können keine Vorschau haben."};
}
inline Refusal refusedAddress() {
    return {RefusalKind::Forbidden, "Diese Adresse ist für Vorschauen nicht erlaubt."};
}
// Failures of the linked site share BadGateway, so only the text tells them apart.
inline Refusal tooManyRedirects() { return {RefusalKind::BadGateway, "Die Seite leitet zu oft weiter."}; }
inline Refusal timedOut() {
    return {RefusalKind::BadGateway, "Die Seite hat nicht rechtzeitig geantwortet."};
}
inline Refusal unreachable() { return {RefusalKind::BadGateway, "Die Seite konnte nicht geladen werden."}; }
inline Refusal busy() {
    return {RefusalKind::Unavailable,
            "Gerade werden zu viele Vorschauen geladen. Bitte versuche es gleich noch einmal."};
}

}  // namespace kestrun::preview::failure
