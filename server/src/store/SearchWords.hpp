#pragma once

#include <string>
#include <vector>

// The words of a search text and how each engine's full-text index is asked for them. Every character
// that is neither letter nor digit separates words, so no character of the text ever reaches an engine as
// an operator: quotes, "*", ":", "(", "-", "&", "|", "!", "<->", NEAR, AND, OR and NOT are words or
// nothing.
//
// The index holds each message's words as written and beside them their other spellings
// (store/WordFolding.hpp): SQLite in the column `search_folded`, PostgreSQL as lexemes with a "~" before
// them. A search asks twice: first for the words as written ("exact"), then for any spelling of them
// ("forgiving"), so that the exact matches come first.
namespace kestrun::store {

// The words of `text`, in order, ASCII letters lower-cased (the engines fold every other letter).
std::vector<std::string> searchWords(const std::string& text);

// The last word, while it is being typed, also finds the longer words it begins ("grü" finds "Grüße")
// once it has two characters; the words before it are whole words. Every word a prefix would find too
// much for a quick answer: each common beginning ("ab", "di") stands for a large share of all messages.
bool matchesAsPrefix(const std::vector<std::string>& words, std::size_t index);

// An FTS5 MATCH expression that requires every word: each a quoted phrase, the last one a prefix when it is
// long enough, marked "*".
std::string fts5Query(const std::vector<std::string>& words);

// A tsquery that requires every word as written: each a quoted lexeme, the last one a prefix when it is long
// enough, marked ":*".
std::string tsQuery(const std::vector<std::string>& words);

// Every word as written, in the text itself.
std::string fts5ExactQuery(const std::vector<std::string>& words);

// Every word in any of its spellings ("müller" as "müller", "muller" or "mueller"), as written or folded.
std::string fts5ForgivingQuery(const std::vector<std::string>& words);
std::string tsForgivingQuery(const std::vector<std::string>& words);

// Any word in another spelling than written: what a match that is not exact holds, which PostgreSQL's
// index finds without reading every match of the words as written.
std::string tsOtherSpellingQuery(const std::vector<std::string>& words);

}  // namespace kestrun::store
