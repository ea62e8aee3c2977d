#pragma once

#include <string>
#include <vector>

// The words of a search text and how each engine's full-text index is asked for them. Every character
// that is neither letter nor digit separates words, so no character of the text ever reaches an engine as
// an operator: quotes, "*", ":", "(", "-", "&", "|", "!", "<->", NEAR, AND, OR and NOT are words or
// nothing.
namespace kestrun::store {

// The words of `text`, in order, ASCII letters lower-cased (the engines fold every other letter).
std::vector<std::string> searchWords(const std::string& text);

// A word of two or more characters also finds the longer words it begins ("grü" finds "Grüße"); a single
// character is matched as a whole word, since nearly every message has a word beginning with it.
bool matchesAsPrefix(const std::string& word);

// An FTS5 MATCH expression that requires every word: each a quoted phrase, prefixes marked with "*".
std::string fts5Query(const std::vector<std::string>& words);

// A to_tsquery text that requires every word: each a quoted lexeme, prefixes marked with ":*".
std::string tsQuery(const std::vector<std::string>& words);

}  // namespace kestrun::store
