/*
 * Decides whether a text may serve as a reaction. A leading colon sends it to the ASCII name
 * check; anything else is decoded into code points and walked once from left to right, each point
 * judged mainly by the one before it. Nothing is stored or changed.
 */
#include "domain/ReactionEmoji.hpp"

#include "domain/Utf8.hpp"

namespace kestrun::domain {
namespace {

bool within(char32_t point, char32_t first, char32_t last) { return point >= first && point <= last; }

// Code points that show as a picture on their own.
bool pictographic(char32_t p) {
    // The last range also holds the regional indicators and the skin tones, so both count as
    // pictographic; singleEmoji tests for them separately where the difference matters.
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C},  {0x2049, 0x2049}, {0x2122, 0x2122},
        {0x2139, 0x2139}, {0x2194, 0x21AA}, {0x231A, 0x23FF},  {0x24C2, 0x24C2}, {0x25AA, 0x25FE},
        {0x2600, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B55},  {0x3030, 0x3030}, {0x303D, 0x303D},
        {0x3297, 0x3297}, {0x3299, 0x3299}, {0x1F000, 0x1FAFF}};
    for (const auto& [first, last] : kRanges) {
        if (within(p, first, last)) return true;
    }
    return false;
}

bool regionalIndicator(char32_t p) { return within(p, 0x1F1E6, 0x1F1FF); }
bool skinTone(char32_t p) { return within(p, 0x1F3FB, 0x1F3FF); }
bool presentationSelector(char32_t p) { return p == 0xFE0E || p == 0xFE0F; }
bool tag(char32_t p) { return within(p, 0xE0020, 0xE007F); }
bool keycapBase(char32_t p) { return within(p, U'0', U'9') || p == U'#' || p == U'*'; }
constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kKeycap = 0x20E3;

bool serverEmojiName(const std::string& text) {
    // Three bytes is the least that leaves a name between the colons, so "::" is refused.
    if (text.size() < 3 || text.front() != ':' || text.back() != ':') return false;
    std::string name = text.substr(1, text.size() - 2);
    if (name.size() > kMaxServerEmojiNameLength) return false;
    for (char ch : name) {
        bool allowed =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        if (!allowed) return false;
    }
    return true;
}

// One emoji: a single picture, extended only by what attaches to it (skin tone, selector, tags, the second
// half of a flag, a keycap) or by a joiner followed by the next picture.
bool singleEmoji(const std::u32string& points) {
    if (points.empty()) return false;
    char32_t first = points.front();
    // Digits, "#" and "*" are ordinary text until a keycap closes them: "1" alone fails, while 1,
    // U+FE0F, U+20E3 passes.
    if (keycapBase(first)) {
        return (points.size() == 2 && points[1] == kKeycap) ||
               (points.size() == 3 && presentationSelector(points[1]) && points[2] == kKeycap);
    }
    if (!pictographic(first)) return false;
    // True while a flag may still take its second half. A second indicator closes it, so a third
    // one in a row is refused.
    bool flagOpen = regionalIndicator(first);
    for (std::size_t i = 1; i < points.size(); ++i) {
        char32_t point = points[i], before = points[i - 1];
        if (point == kJoiner) {
            if (i + 1 >= points.size() || !pictographic(points[i + 1]) || regionalIndicator(points[i + 1]))
                return false;
            ++i;  // the joined picture belongs to this emoji
            flagOpen = false;
        } else if (regionalIndicator(point)) {
            if (!flagOpen || !regionalIndicator(before)) return false;
            flagOpen = false;
        } else if (skinTone(point)) {
            // The tone must directly follow a picture. Tones are pictographic themselves, hence
            // the extra test that stops two in a row.
            if (!pictographic(before) || skinTone(before)) return false;
        } else if (presentationSelector(point)) {
            if (presentationSelector(before) || tag(before)) return false;
        } else if (!tag(point)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool acceptableReactionEmoji(const std::string& text) {
    // Counts bytes, not characters, and runs before decoding, so the work below stays bounded.
    if (text.empty() || text.size() > kMaxReactionEmojiBytes) return false;
    if (text.front() == ':') return serverEmojiName(text);
    auto points = codePointsOf(text);
    return points && singleEmoji(*points);
}

}  // namespace kestrun::domain
