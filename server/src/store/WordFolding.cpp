#include "store/WordFolding.hpp"

#include <algorithm>
#include <cstdint>

#include "store/WordCharacters.hpp"

namespace kestrun::store {
namespace {

// The letters of U+00C0 to U+00FF without their marks; no entry for the two signs × and ÷.
constexpr const char* kLatin1[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // À to Ï
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",  // Ð to ß
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // à to ï
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",   // ð to ÿ
};

// The letters of U+0100 to U+017F (Latin Extended-A) without their marks.
constexpr const char* kExtendedA[128] = {
    "a", "a", "a",  "a",  "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",  // Ā to ď
    "d", "d", "e",  "e",  "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",  // Đ to ğ
    "g", "g", "g",  "g",  "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",  // Ġ to į
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",  // İ to Ŀ
    "l", "l", "l",  "n",  "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",  // ŀ to ŏ
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",  // Ő to ş
    "s", "s", "t",  "t",  "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",  // Š to ů
    "u", "u", "u",  "u",  "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",  // Ű to ſ
};

// The plain letters of `code`, or nullptr for a character the rule leaves as it is.
const char* plainLetters(std::uint32_t code) {
    if (code >= 0xC0 && code <= 0xFF) return *kLatin1[code - 0xC0] ? kLatin1[code - 0xC0] : nullptr;
    if (code >= 0x100 && code <= 0x17F) return kExtendedA[code - 0x100];
    switch (code) {
        case 0x218:
        case 0x219:
            return "s";  // Ș ș
        case 0x21A:
        case 0x21B:
            return "t";  // Ț ț
        case 0x1E9E:
            return "ss";  // ẞ
        default:
            return nullptr;
    }
}

// ä, ö and ü, either case, as German writes them without the dots.
const char* umlautSpelling(std::uint32_t code) {
    switch (code | 0x20) {
        case 0xE4:
            return "ae";
        case 0xF6:
            return "oe";
        case 0xFC:
            return "ue";
        default:
            return nullptr;
    }
}

constexpr std::uint32_t kCombiningDiaeresis = 0x0308;

}  // namespace

std::vector<std::string> foldedForms(const std::string& word) {
    std::string plain, spelt;
    bool folded = false;
    for (std::size_t at = 0; at < word.size();) {
        std::size_t begin = at;
        std::uint32_t code = nextCodePoint(word, at);
        if (code < 0x80) {
            char c = static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
            plain += c;
            spelt += c;
        } else if (isCombiningMark(code)) {
            folded = true;
            char last = spelt.empty() ? '\0' : spelt.back();
            if (code == kCombiningDiaeresis && (last == 'a' || last == 'o' || last == 'u')) spelt += 'e';
        } else if (const char* letters = plainLetters(code)) {
            folded = true;
            plain += letters;
            const char* umlaut = umlautSpelling(code);
            spelt += umlaut ? umlaut : letters;
        } else {
            plain.append(word, begin, at - begin);
            spelt.append(word, begin, at - begin);
        }
    }
    if (!folded) return {};
    if (spelt == plain) return {plain};
    return {plain, spelt};
}

std::string foldedText(const std::string& text) {
    std::vector<std::string> forms;
    std::string word;
    auto endWord = [&] {
        if (word.empty()) return;
        for (std::string& form : foldedForms(word)) {
            if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
        }
        word.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t begin = at;
        std::uint32_t code = nextCodePoint(text, at);
        if (isWordCharacter(code) || isCombiningMark(code)) {
            word.append(text, begin, at - begin);
        } else {
            endWord();
        }
    }
    endWord();
    std::string joined;
    for (const std::string& form : forms) {
        if (!joined.empty()) joined += ' ';
        joined += form;
    }
    return joined;
}

}  // namespace kestrun::store
