#include <gtest/gtest.h>

#include "store/SearchWords.hpp"
#include "store/WordFolding.hpp"

using namespace kestrun::store;

TEST(WordFolding, SpellsEachWordWithoutDiacriticsAndWithUmlautsWrittenOut) {
    struct Case {
        std::string word;
        std::vector<std::string> forms;
    } cases[] = {
        {"übung", {"ubung", "uebung"}},
        {"Übung", {"ubung", "uebung"}},
        {"ÜBUNG", {"ubung", "uebung"}},
        {"müller", {"muller", "mueller"}},
        {"Ärger", {"arger", "aerger"}},
        {"schön", {"schon", "schoen"}},
        {"Öffnung", {"offnung", "oeffnung"}},
        // ß has one spelling only; so have letters that German does not spell out.
        {"straße", {"strasse"}},
        {"STRAẞE", {"strasse"}},
        {"café", {"cafe"}},
        {"Łódź", {"lodz"}},
        {"Ærø", {"aero"}},
        {"œuvre", {"oeuvre"}},
        {"Şişli", {"sisli"}},
        {"Ţară", {"tara"}},
        {"Þór", {"thor"}},
        {"grüß", {"gruss", "gruess"}},
        // A decomposed letter folds as the composed one.
        {"mu\xcc\x88ller", {"muller", "mueller"}},
        {"cafe\xcc\x81", {"cafe"}},
        // Nothing to fold: ASCII words, and scripts without Latin diacritics, are found as written only.
        {"mueller", {}},
        {"Strasse", {}},
        {"2024", {}},
        {"москва", {}},
        // Only the Latin letters of a mixed word change.
        {"größeмир", {"grosseмир", "groesseмир"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(foldedForms(c.word), c.forms);
    }
}

TEST(WordFolding, FoldsTheWordsOfATextEachSpellingOnce) {
    struct Case {
        std::string text;
        std::string folded;
    } cases[] = {
        {"Grüße aus Köln!", "grusse gruesse koln koeln"},
        {"Müller, müller und MÜLLER", "muller mueller"},
        {"Straßen-Bahn: Übung", "strassen ubung uebung"},
        {"Hallo Welt 😀", ""},
        {"", ""},
        // Separators as the index sees them; invalid bytes end a word and never reach the index.
        {"„Düsseldorf“…café\xff"
         "über",
         "dusseldorf duesseldorf cafe uber ueber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foldedText(c.text), c.folded);
    }
}

TEST(WordFolding, AsksForEverySpellingOfEveryWord) {
    struct Case {
        std::string text;
        std::string fts5Exact, fts5Forgiving, tsExact, tsForgiving;
    } cases[] = {
        {"Müller", "content : (\"müller\"*)", "(\"müller\"* OR \"muller\"* OR \"mueller\"*)", "'müller':*",
         "('müller':* | 'muller':* | '~muller':* | 'mueller':* | '~mueller':*)"},
        {"straße köln", "content : (\"straße\" \"köln\"*)",
         "(\"straße\" OR \"strasse\") AND (\"köln\"* OR \"koln\"* OR \"koeln\"*)", "'straße' & 'köln':*",
         "('straße' | 'strasse' | '~strasse') & ('köln':* | 'koln':* | '~koln':* | 'koeln':* | '~koeln':*)"},
        // A word without diacritics is also the other spelling of one with them.
        {"ubung x", "content : (\"ubung\" \"x\")", "(\"ubung\") AND (\"x\")", "'ubung' & 'x'",
         "('ubung' | '~ubung') & ('x' | '~x')"},
        {"!!", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto words = searchWords(c.text);
        EXPECT_EQ(fts5ExactQuery(words), c.fts5Exact);
        EXPECT_EQ(fts5ForgivingQuery(words), c.fts5Forgiving);
        EXPECT_EQ(tsQuery(words), c.tsExact);
        EXPECT_EQ(tsForgivingQuery(words), c.tsForgiving);
    }
}
