/*
 * Decodes UTF-8 one sequence at a time: the lead byte gives the length, the following bytes add
 * six bits each, and the finished point is checked for range. The first bad sequence ends the
 * whole decoding with no result; empty text gives an empty string.
 */
#include "domain/Utf8.hpp"

namespace kestrun::domain {

std::optional<std::u32string> codePointsOf(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The mask strips the length bits from the lead byte. For "é", bytes C3 A9, 0x7F >> 2 is
        // 0x1F and leaves 3; shifted by six and joined with 0x29 this gives 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        // The smallest point that needs each length, indexed by the length. C0 80 decodes to 0,
        // which is below 0x80 and so overlong.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace kestrun::domain
