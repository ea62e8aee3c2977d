#pragma once

#include <cstdint>
#include <string>

// The characters words are made of, shared by the search's own word splitting and by the folding of words,
// so that both read a text alike.
namespace kestrun::store {

// Decodes the UTF-8 sequence at `at` and moves past it; a byte that starts no valid sequence (stray,
// overlong, surrogate or beyond U+10FFFF) reads as U+FFFD and is skipped alone.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& at);

// Letters and decimal digits make words. Beyond ASCII the blocks of punctuation, symbols, combining
// marks and pictographs separate words, as both engines' tokenizers do; other letters are kept for them.
bool isWordCharacter(std::uint32_t code);

// A combining diacritical mark (U+0300 to U+036F), as a decomposed "ü" writes its dots.
bool isCombiningMark(std::uint32_t code);

}  // namespace kestrun::store
