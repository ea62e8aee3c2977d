/*
 * Checks how a file name sent by a client becomes one fit for showing. Folders before the last
 * slash or backslash go, control characters are dropped, broken UTF-8 is replaced, and the result
 * is held to 255 bytes. When nothing is left, the name is "datei".
 */
#include <gtest/gtest.h>

#include "media/DisplayName.hpp"

using kestrun::media::displayFileName;

TEST(DisplayName, CleansClientFileNames) {
    struct Case {
        const char* name;
        std::string clientName;
        std::string shown;
    };
    // Each byte of a broken sequence gets its own replacement character, so the two bytes of the
    // cut sequence give two. Literals are split before a "b" because a hex escape would otherwise
    // take that letter as another digit.
    const std::vector<Case> cases = {
        {"plain", "Urlaub 2024.jpg", "Urlaub 2024.jpg"},
        {"umlauts and emoji", "Grüße 🎉.png", "Grüße 🎉.png"},
        {"unix path", "../../etc/passwd", "passwd"},
        {"windows path", "C:\\Users\\anna\\bild.png", "bild.png"},
        {"mixed separators", "a/b\\c/d.txt", "d.txt"},
        {"only a folder", "ordner/", "datei"},
        {"empty", "", "datei"},
        {"nul byte", std::string("bild\0.png", 9), "bild.png"},
        {"control characters", "a\r\nb\tc\x7f\x1b[31m.txt", "abc[31m.txt"},
        {"c1 control",
         "a\xC2\x85"
         "b",
         "ab"},
        {"only control characters", "\x01\x02", "datei"},
        {"stray byte", "caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
        {"cut sequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayFileName(c.clientName), c.shown);
    }
}

TEST(DisplayName, LongNamesAreCutAtACharacterBoundary) {
    EXPECT_EQ(displayFileName(std::string(1000, 'a')), std::string(255, 'a'));
    // 127 two-byte characters fill 254 bytes; the next one would not fit whole.
    std::string umlauts;
    for (int i = 0; i < 200; ++i) umlauts += "ä";
    std::string shown = displayFileName(umlauts);
    EXPECT_EQ(shown.size(), 254u);
    EXPECT_EQ(shown, umlauts.substr(0, 254));
    // The euro sign takes three bytes: 254 + 3 = 257 is over 255, so it goes whole and one byte
    // stays unused.
    EXPECT_EQ(displayFileName(std::string(254, 'a') + "€"), std::string(254, 'a'));
}
