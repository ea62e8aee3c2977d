#include "media/DisplayName.hpp"

namespace kestrun::media {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `at`, or 0 when the bytes there are not one.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // The second byte's range excludes overlong forms, UTF-16 surrogates and code points above U+10FFFF.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool controlCharacter(std::string_view sequence) {
    auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F are written C2 80 to C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace

std::string displayFileName(std::string_view clientName) {
    auto lastSeparator = clientName.find_last_of("/\\");
    if (lastSeparator != std::string_view::npos) clientName.remove_prefix(lastSeparator + 1);
    std::string name;
    for (std::size_t at = 0; at < clientName.size();) {
        std::size_t length = sequenceLength(clientName, at);
        std::string_view character = length == 0 ? kReplacement : clientName.substr(at, length);
        at += length == 0 ? 1 : length;
        if (controlCharacter(character)) continue;
        if (name.size() + character.size() > kMaxDisplayNameBytes) break;
        name += character;
    }
    return name.empty() ? "datei" : name;
}

}  // namespace kestrun::media
