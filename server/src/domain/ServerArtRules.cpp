/*
 * Holds the rules for emojis and stickers: the limits on number, size and type, the checks on
 * names, and the refusal texts. Emoji names are checked against a list of allowed characters,
 * sticker names against a list of forbidden ones. The name checks throw on a bad name and
 * otherwise return it trimmed, so callers should store the returned value. The limits are only
 * handed out here; counting pieces and measuring pictures is up to the caller.
 */
#include "domain/ServerArtRules.hpp"

#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

bool emojiNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The cast matters where char is signed: the UTF-8 byte 0xC3, which begins "ä", would be -61 there
// and pass for a control character below 0x20.
bool breaksStickerToken(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ':' || c == '[' || c == ']';
}

}  // namespace

const ArtLimits& artLimits(model::ArtKind kind) {
    // Built once, on the first call, so the returned reference stays valid for later callers. The
    // texts repeat the numbers, here and in artFull, and must change along with them.
    static const ArtLimits emojis{50,
                                  256 * 1024,
                                  {"image/png", "image/jpeg", "image/gif", "image/webp"},
                                  "Das Emoji ist zu groß: höchstens 256 KB sind möglich.",
                                  "Bitte wähle für das Emoji ein Bild (PNG, JPEG, GIF oder WebP)."};
    static const ArtLimits stickers{30,
                                    500 * 1024,
                                    {"image/png", "image/gif", "image/webp"},
                                    "Der Sticker ist zu groß: höchstens 500 KB sind möglich.",
                                    "Bitte wähle für den Sticker ein Bild (PNG, GIF oder WebP)."};
    return kind == model::ArtKind::Emoji ? emojis : stickers;
}

std::string emojiName(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Namen für das Emoji ein.");
    bool allowed = true;
    for (char c : trimmed) allowed = allowed && emojiNameCharacter(c);
    // Counting bytes is enough here, because a name that passed the character test is plain ASCII:
    // " ok " is trimmed to "ok" and just reaches the minimum of 2.
    if (!allowed || trimmed.size() < kMinArtNameLength || trimmed.size() > kMaxArtNameLength) {
        throw Refusal(RefusalKind::BadRequest,
                      "Der Emoji-Name muss 2 bis 32 Zeichen lang sein und darf nur Buchstaben (a-z, A-Z), "
                      "Ziffern und Unterstriche enthalten.");
    }
    return trimmed;
}

std::string stickerName(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Namen für den Sticker ein.");
    // Sticker names may use other scripts, so code points are counted, not bytes: "öß" has length
    // 2 although it takes four bytes in UTF-8.
    std::size_t length = codePointCount(trimmed);
    if (length < kMinArtNameLength || length > kMaxArtNameLength)
        throw Refusal(RefusalKind::BadRequest, "Der Sticker-Name muss 2 bis 32 Zeichen lang sein.");
    for (char c : trimmed) {
        if (breaksStickerToken(c))
            throw Refusal(
                RefusalKind::BadRequest,
                "Der Sticker-Name darf keine Steuerzeichen und keines der Zeichen : [ ] enthalten.");
    }
    checkText(trimmed);  // the name arrives in the query, which no JSON reader has checked
    return trimmed;
}

std::string artName(model::ArtKind kind, const std::string& name) {
    return kind == model::ArtKind::Emoji ? emojiName(name) : stickerName(name);
}

const char* artNameTaken(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji ? "Auf diesem Server gibt es schon ein Emoji mit diesem Namen."
                                         : "Auf diesem Server gibt es schon einen Sticker mit diesem Namen.";
}

const char* artFull(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji
               ? "Dieser Server hat schon 50 Emojis. Lösche eines, bevor du ein neues hochlädst."
               : "Dieser Server hat schon 30 Sticker. Lösche einen, bevor du einen neuen hochlädst.";
}

const char* artNotFound(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji ? "Dieses Emoji gibt es nicht." : "Diesen Sticker gibt es nicht.";
}

}  // namespace kestrun::domain
