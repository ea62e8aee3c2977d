/*
 * Cuts a search text into words and renders the word list as query text for FTS5 or for
 * PostgreSQL. searchWords comes first; the query builders take its list, ask matchesAsPrefix about
 * each position and wrap each word through fts5Phrase or tsLexeme. The forgiving builders also put
 * the folded spellings beside the written word. No state is shared, and an empty list gives an
 * empty query from every builder.
 */
#include "store/SearchWords.hpp"

#include <cstdint>

#include "store/WordCharacters.hpp"
#include "store/WordFolding.hpp"

namespace kestrun::store {
namespace {

// Counts code points, not bytes: "ü" is two bytes in UTF-8 but one character here. The loop ends
// because nextCodePoint moves `at` forward.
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
    // With a double quote as `quote`, a"b becomes "a""b".
    std::string text(1, quote);
    for (char c : word) {
        if (c == quote) text += quote;
        text += c;
    }
    return text + quote;
}

// The word and its folded spellings, each once.
std::vector<std::string> spellingsOf(const std::string& word) {
    std::vector<std::string> spellings{word};
    for (std::string& form : foldedForms(word)) {
        if (form != word) spellings.push_back(std::move(form));
    }
    return spellings;
}

std::string fts5Phrase(const std::string& word, bool prefix) {
    return quoted(word, '"') + (prefix ? "*" : "");
}

// Inside a quoted lexeme a backslash escapes the next character; words hold none, but stay safe.
std::string tsLexeme(const std::string& word, bool prefix) {
    // Backslashes are doubled first, then quoted() doubles the single quotes: a\b becomes 'a\\b'.
    std::string escaped;
    for (char c : word) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return quoted(escaped, '\'') + (prefix ? ":*" : "");
}

}  // namespace

std::vector<std::string> searchWords(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (std::size_t at = 0; at < text.size();) {
        // nextCodePoint moves `at` past the character, so its start is kept here to copy all its
        // bytes unchanged.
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
            // A moved-from string has an unspecified value; clearing it lets the next word start
            // empty.
            current.clear();
        }
    }
    // A text that ends inside a word has no separator after it to store that word.
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool matchesAsPrefix(const std::vector<std::string>& words, std::size_t index) {
    // Adding to the index avoids size() - 1, which would wrap around for an empty list. For
    // {"hello", "gr"} only index 1 is a prefix; a last word "g" is not.
    return index + 1 == words.size() && characterCount(words[index]) >= 2;
}

std::string fts5Query(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += ' ';
        // FTS5 reads phrases side by side as AND: {"hello", "gr"} gives "hello" "gr"*.
        query += fts5Phrase(words[i], matchesAsPrefix(words, i));
    }
    return query;
}

std::string tsQuery(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += " & ";
        query += tsLexeme(words[i], matchesAsPrefix(words, i));
    }
    return query;
}

std::string fts5ExactQuery(const std::vector<std::string>& words) {
    // The column filter covers the whole parenthesis; without the empty check, no words would
    // leave "content : ()", which is no valid expression.
    return words.empty() ? "" : "content : (" + fts5Query(words) + ")";
}

std::string fts5ForgivingQuery(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += " AND ";
        std::string group;
        for (const std::string& spelling : spellingsOf(words[i])) {
            // The first spelling opens the group and the line after the loop closes it, which
            // holds because spellingsOf returns at least the word itself. AND is spelled out
            // between groups since FTS5 implies none next to parentheses.
            group += (group.empty() ? "(" : " OR ") + fts5Phrase(spelling, matchesAsPrefix(words, i));
        }
        query += group + ")";
    }
    return query;
}

namespace {

// The lexemes of the word's spellings, `|`-separated; `others` leaves out the word as written.
std::string tsSpellings(const std::vector<std::string>& words, std::size_t index, bool others) {
    std::string group;
    bool prefix = matchesAsPrefix(words, index);
    auto add = [&](const std::string& lexeme) {
        group += (group.empty() ? "" : " | ") + tsLexeme(lexeme, prefix);
    };
    for (const std::string& spelling : spellingsOf(words[index])) {
        if (!others || spelling != words[index]) add(spelling);
        // Only a spelling without diacritics can be another's.
        if (foldedForms(spelling).empty()) add("~" + spelling);
    }
    return group;
}

}  // namespace

std::string tsForgivingQuery(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += " & ";
        // In a tsquery & binds tighter than |, so the parentheses keep each word's alternatives
        // together.
        query += "(" + tsSpellings(words, i, false) + ")";
    }
    return query;
}

std::string tsOtherSpellingQuery(const std::vector<std::string>& words) {
    std::string query;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!query.empty()) query += " | ";
        query += tsSpellings(words, i, true);
    }
    return query;
}

}  // namespace kestrun::store
