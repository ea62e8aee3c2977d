/*
 * Decides whether a direct message may be sent, from ties the caller has already looked up, and
 * translates the privacy setting to and from its text form.
 */
#include "domain/DirectMessagePolicy.hpp"

namespace kestrun::domain {

std::optional<std::string> directMessageRefusal(const DirectMessageTies& ties) {
    // Asked first, so when both have blocked each other the sender reads about the block they can
    // lift themselves.
    if (ties.sender_blocked_receiver)
        return "Du hast diesen Nutzer blockiert. Hebe die Blockierung auf, um ihm zu schreiben.";
    if (ties.receiver_blocked_sender) return "Du kannst diesem Nutzer keine Direktnachrichten senden.";
    switch (ties.receiver_privacy) {
        case model::DmPrivacy::Everyone:
            return std::nullopt;
        case model::DmPrivacy::Friends:
            if (ties.friends) return std::nullopt;
            return "Dieser Nutzer nimmt nur Direktnachrichten von Freunden an.";
        case model::DmPrivacy::Nobody:
            return "Dieser Nutzer nimmt keine Direktnachrichten an.";
    }
    // Each named setting returns above; this only serves a value outside the enumeration.
    return std::nullopt;
}

std::optional<model::DmPrivacy> dmPrivacyFromText(const std::string& text) {
    if (text == "everyone") return model::DmPrivacy::Everyone;
    if (text == "friends") return model::DmPrivacy::Friends;
    if (text == "none") return model::DmPrivacy::Nobody;
    return std::nullopt;
}

// Inverse of dmPrivacyFromText; note that Nobody is written "none". Everyone shares the final
// return with values outside the enumeration.
const char* dmPrivacyText(model::DmPrivacy privacy) {
    switch (privacy) {
        case model::DmPrivacy::Friends:
            return "friends";
        case model::DmPrivacy::Nobody:
            return "none";
        case model::DmPrivacy::Everyone:
            break;
    }
    return "everyone";
}

}  // namespace kestrun::domain
