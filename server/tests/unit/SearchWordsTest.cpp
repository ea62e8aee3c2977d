#include <gtest/gtest.h>

#include "store/SearchWords.hpp"

using namespace kestrun::store;

TEST(SearchWords, TranslatesTextIntoQueriesOfPlainWords) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
        std::string fts5;
        std::string tsquery;
    } cases[] = {
        {"Grüße", {"grüße"}, "\"grüße\"*", "'grüße':*"},
        // Only the last word, the one being typed, is also a beginning.
        {"  Hallo   WELT ", {"hallo", "welt"}, "\"hallo\" \"welt\"*", "'hallo' & 'welt':*"},
        {"a b", {"a", "b"}, "\"a\" \"b\"", "'a' & 'b'"},
        // Operators of either engine are separators or plain words.
        {"\"exact\" AND (foo OR -bar*)",
         {"exact", "and", "foo", "or", "bar"},
         "\"exact\" \"and\" \"foo\" \"or\" \"bar\"*",
         "'exact' & 'and' & 'foo' & 'or' & 'bar':*"},
        {"x:* & y | !z <-> ^w", {"x", "y", "z", "w"}, "\"x\" \"y\" \"z\" \"w\"", "'x' & 'y' & 'z' & 'w'"},
        {"NEAR(a b, 3)", {"near", "a", "b", "3"}, "\"near\" \"a\" \"b\" \"3\"", "'near' & 'a' & 'b' & '3'"},
        {"it's o'brien\\",
         {"it", "s", "o", "brien"},
         "\"it\" \"s\" \"o\" \"brien\"*",
         "'it' & 's' & 'o' & 'brien':*"},
        // Punctuation, symbols and pictographs beyond ASCII separate words as the engines do.
        {"„Köln“–Düsseldorf…😀👍🏽 l’été",
         {"köln", "düsseldorf", "l", "été"},
         "\"köln\" \"düsseldorf\" \"l\" \"été\"*",
         "'köln' & 'düsseldorf' & 'l' & 'été':*"},
        {"www.example.com/a_b",
         {"www", "example", "com", "a", "b"},
         "\"www\" \"example\" \"com\" \"a\" \"b\"",
         "'www' & 'example' & 'com' & 'a' & 'b'"},
        {"abc123 2024", {"abc123", "2024"}, "\"abc123\" \"2024\"*", "'abc123' & '2024':*"},
        // Nothing to look for.
        {"!!", {}, "", ""},
        {"😀🎉", {}, "", ""},
        // Bytes that are no UTF-8 (stray, overlong, surrogate) never reach the engine.
        {"ab\xff\xc1\xa1"
         "cd\xed\xa0\x80"
         "ef",
         {"ab", "cd", "ef"},
         "\"ab\" \"cd\" \"ef\"*",
         "'ab' & 'cd' & 'ef':*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto words = searchWords(c.text);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(fts5Query(words), c.fts5);
        EXPECT_EQ(tsQuery(words), c.tsquery);
    }
}

TEST(SearchWords, QuotesInsideAWordAreEscapedForEachEngine) {
    // searchWords never yields quotes; the query builders stay safe should a word carry one.
    EXPECT_EQ(fts5Query({"a\"b"}), "\"a\"\"b\"*");
    EXPECT_EQ(tsQuery({"a'b\\"}), "'a''b\\\\':*");
}
