/*
 * Turns UTF-8 text into code points and sorts these into word characters, separators and combining
 * marks. A caller walks a text by passing the same index to the decoder until it reaches the end,
 * then asks the two predicates about each result. Nothing is kept between calls.
 */
#include "store/WordCharacters.hpp"

namespace kestrun::store {

// `at` must lie inside the text. "ü" is C3 BC: the lead byte gives length 2 and keeps 3 under the
// mask 0x1F, and (3 << 6) | 0x3C is 0xFC.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& at) {
    constexpr std::uint32_t kInvalid = 0xFFFD;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::uint32_t first = byte(at);
    std::size_t length = first < 0x80           ? 1
                         : (first >> 5) == 0x6  ? 2
                         : (first >> 4) == 0xE  ? 3
                         : (first >> 3) == 0x1E ? 4
                                                : 0;
    std::uint32_t code = length == 1 ? first : first & (0x7F >> length);
    bool valid = length != 0 && at + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        valid = (byte(at + i) & 0xC0) == 0x80;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach, so it
    // is refused as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    at += valid ? length : 1;
    return valid ? code : kInvalid;
}

bool isWordCharacter(std::uint32_t code) {
    if (code < 0x80) {
        return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    }
    // ª, µ and º are the only letters between U+0080 and U+00BF.
    if (code < 0xC0) return code == 0xAA || code == 0xB5 || code == 0xBA;
    if (code == 0xD7 || code == 0xF7) return false;
    struct Range {
        std::uint32_t from, to;
    };
    // U+FFFD falls in the specials range, so an undecodable byte ends a word.
    static constexpr Range kSeparators[] = {
        {0x02C2, 0x02C5},   {0x02D2, 0x02DF}, {0x0300, 0x036F},  // modifier symbols, combining marks
        {0x2000, 0x2BFF},                                        // punctuation, symbols, arrows, dingbats
        {0x3000, 0x303F},                                        // CJK punctuation
        {0xE000, 0xF8FF},                                        // private use
        {0xFE00, 0xFE0F},   {0xFE30, 0xFE4F}, {0xFF01, 0xFF0F},  // variation selectors, forms
        {0xD800, 0xDFFF},   {0xFFF0, 0xFFFF},                    // surrogates, specials
        {0x1F000, 0x1FAFF},                                      // pictographs
        {0xE0000, 0xE007F},                                      // tags
    };
    for (const Range& range : kSeparators) {
        if (code >= range.from && code <= range.to) return false;
    }
    return true;
}

bool isCombiningMark(std::uint32_t code) { return code >= 0x0300 && code <= 0x036F; }

}  // namespace kestrun::store
