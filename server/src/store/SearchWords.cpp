#include "store/SearchWords.hpp"

#include <cstdint>

namespace kestrun::store {
namespace {

constexpr std::uint32_t kInvalid = 0xFFFD;

// Decodes the UTF-8 sequence at `at` and moves past it; a byte that starts no valid sequence (stray,
// overlong, surrogate or beyond U+10FFFF) reads as U+FFFD and is skipped alone.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& at) {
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
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    at += valid ? length : 1;
    return valid ? code : kInvalid;
}

// Letters and decimal digits make words. Beyond ASCII the blocks of punctuation, symbols, combining
// marks and pictographs separate words, as both engines' tokenizers do; other letters are kept for them.
bool isWordCharacter(std::uint32_t code) {
    if (code < 0x80) {
        return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    }
    if (code < 0xC0) return code == 0xAA || code == 0xB5 || code == 0xBA;
    if (code == 0xD7 || code == 0xF7) return false;
    struct Range {
        std::uint32_t from, to;
    };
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

std::size_t characterCount(const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < word.size();) {
        nextCodePoint(word, at);
        ++count;
    }
    return count;
}

// `word` inside `quote` characters, each quote within it doubled.
std::string quoted(const std::string& word, char quote) {
    std::string text(1, quote);
    for (char c : word) {
        if (c == quote) text += quote;
        text += c;
    }
    return text + quote;
}

}  // namespace

std::vector<std::string> searchWords(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t begin = at;
        std::uint32_t code = nextCodePoint(text, at);
        if (isWordCharacter(code)) {
            if (code >= 'A' && code <= 'Z') {
                current += static_cast<char>(code - 'A' + 'a');
            } else {
                current.append(text, begin, at - begin);
            }
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool matchesAsPrefix(const std::vector<std::string>& words, std::size_t index) {
    return index + 1 == words.size() && characterCount(words[index]) >= 2;
}

std::string fts5Query(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += ' ';
        query += quoted(words[i], '"');
        if (matchesAsPrefix(words, i)) query += '*';
    }
    return query;
}

std::string tsQuery(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += " & ";
        // Inside a quoted lexeme a backslash escapes the next character; words hold none, but stay safe.
        std::string escaped;
        for (char c : words[i]) {
            if (c == '\\') escaped += '\\';
            escaped += c;
        }
        query += quoted(escaped, '\'');
        if (matchesAsPrefix(words, i)) query += ":*";
    }
    return query;
}

}  // namespace kestrun::store
