/*
 * Feeds literal or generated pages to extractPreview, together with the address they came from,
 * and compares the resulting LinkPreview or single fields of it; the last two tests do the same
 * for turning raw bytes into valid UTF-8. Metadata passes through several rules on its way out:
 * Open Graph before plain tags, entity decoding, whitespace collapsing, length caps and address
 * resolution. The large generated inputs place a marker before and after the point where reading
 * has to stop, so the title found tells how far the page was read. The tests share no changing
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "preview/HtmlMetadata.hpp"
#include "preview/TextEncoding.hpp"

using namespace kestrun::preview;

namespace {

// Supplies both fallbacks under test: its host becomes the site name when a page gives none, and
// its path is the base for relative images. "bilder/titel.jpg" resolves against /artikel/, because
// the last segment "42" and the query are dropped first.
const char* const kPage = "https://news.example/artikel/42?seite=2";

// Repeats a whole string rather than a single char, since "ü" and "€" take two and three bytes in
// UTF-8.
std::string characters(std::size_t count, const std::string& one) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += one;
    return text;
}

// Counts code points by skipping continuation bytes, whose top two bits are 10. "€" is E2 82 AC,
// of which only E2 counts, so the result is 1.
std::size_t characterCount(const std::string& utf8) {
    std::size_t count = 0;
    for (char ch : utf8) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

}  // namespace

TEST(HtmlMetadata, PrefersOpenGraphOverTitleAndDescription) {
    // Of the two og:title tags the first one wins.
    auto preview = extractPreview(R"(<!doctype html><html><head>
        <title>Seitentitel</title>
        <meta name="description" content="Einfache Beschreibung">
        <meta property="og:title" content="OG-Titel">
        <meta property="og:description" content="OG-Beschreibung">
        <meta property="og:image" content="https://cdn.example/bild.png">
        <meta property="og:site_name" content="Nachrichten">
        <meta property="og:title" content="Zweiter OG-Titel">
        </head><body><svg><title>Grafik</title></svg></body></html>)",
                                  kPage);
    EXPECT_EQ(preview,
              (LinkPreview{"OG-Titel", "OG-Beschreibung", "https://cdn.example/bild.png", "Nachrichten"}));
}

TEST(HtmlMetadata, FallsBackToTitleDescriptionAndHost) {
    // Upper-case tags and attributes are recognised, and the line break inside the title collapses
    // to one blank. The og:title holds only blanks and therefore counts as absent, which lets the
    // title element through.
    auto preview = extractPreview(R"(<html><head><TITLE> Nur   ein
        Titel </TITLE><META NAME="Description" CONTENT="Beschreibung"><meta property="og:title" content="  ">
        </head></html>)",
                                  kPage);
    EXPECT_EQ(preview, (LinkPreview{"Nur ein Titel", "Beschreibung", std::nullopt, "news.example"}));
}

TEST(HtmlMetadata, ReadsOpenGraphKeysGivenAsName) {
    // Open Graph keys are accepted in the name attribute as well as in property, whatever their
    // case.
    auto preview = extractPreview(
        R"(<meta name="OG:Title" content="Per Name"><meta name="og:image" content="/a.png">)", kPage);
    EXPECT_EQ(preview.title, "Per Name");
    EXPECT_EQ(preview.image, "https://news.example/a.png");
}

TEST(HtmlMetadata, MakesImagesAbsoluteAndKeepsOnlyWebAddresses) {
    // Pairs of an image reference and the address expected from it; nullopt means that the preview
    // has no image. "../logo.png#oben" climbs from /artikel/ to the root and loses its fragment. A
    // raw blank inside an address rejects it, while the escaped %20 passes. The last address is
    // 2120 characters long and is dropped, not shortened.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"bilder/titel.jpg", "https://news.example/artikel/bilder/titel.jpg"},
        {"/static/titel.jpg", "https://news.example/static/titel.jpg"},
        {"../logo.png#oben", "https://news.example/logo.png"},
        {"//cdn.example/x.webp", "https://cdn.example/x.webp"},
        {"  http://bilder.example/a b.png ", std::nullopt},
        {"http://bilder.example/a%20b.png", "http://bilder.example/a%20b.png"},
        {"javascript:alert(1)", std::nullopt},
        {"data:image/png;base64,AAAA", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"", std::nullopt},
        {"https://cdn.example/" + std::string(2100, 'x'), std::nullopt},
    };
    for (const auto& [reference, expected] : cases) {
        auto preview = extractPreview("<meta property=og:image content=\"" + reference + "\">", kPage);
        EXPECT_EQ(preview.image, expected) << reference;
    }
}

TEST(HtmlMetadata, DecodesEntitiesAndCollapsesWhitespace) {
    // Entities are decoded before whitespace is collapsed, so &#10; and &nbsp; end up as ordinary
    // blanks. The decoded &lt;neu&gt; stays text and does not become a tag.
    auto preview = extractPreview(
        "<title>Caf&eacute; &amp; Bar&nbsp;&#x1F600;\t&lt;neu&gt;</title>"
        "<meta name=description content=\"Zeile&#10;zwei &quot;zitiert&quot;\r\n Ende\">",
        kPage);
    EXPECT_EQ(preview.title, "Café & Bar 😀 <neu>");
    EXPECT_EQ(preview.description, "Zeile zwei \"zitiert\" Ende");
}

TEST(HtmlMetadata, CapsFieldsOnCharacterBoundaries) {
    // The limits count characters, not bytes. The title's first 300 characters take 301 bytes, so
    // a cut after 300 bytes would split the "ü". The description keeps 1000 of 1200 "€", which is
    // 3000 bytes. In the site name the 100th character is the blank.
    std::string longTitle = characters(299, "a") + "ü" + characters(50, "b");
    std::string longDescription = characters(1200, "€");
    std::string longSite = characters(99, "x") + " " + characters(20, "y");
    auto preview =
        extractPreview("<title>" + longTitle + "</title><meta name=description content=\"" + longDescription +
                           "\"><meta property=og:site_name content=\"" + longSite + "\">",
                       kPage);
    EXPECT_EQ(*preview.title, characters(299, "a") + "ü");
    EXPECT_EQ(characterCount(*preview.description), 1000u);
    EXPECT_EQ(*preview.description, characters(1000, "€"));
    EXPECT_EQ(preview.siteName, characters(99, "x"));  // the cut fell on the blank, which is dropped
}

TEST(HtmlMetadata, PageWithoutMetadataHasOnlyTheSiteName) {
    // Empty and blank titles are treated like missing ones and give nullopt, not an empty string.
    for (const std::string html : {"", "<p>Hallo</p>", "<title></title>", "<title>   </title>", "\x01\x02"}) {
        EXPECT_EQ(extractPreview(html, kPage),
                  (LinkPreview{std::nullopt, std::nullopt, std::nullopt, "news.example"}))
            << html;
    }
}

TEST(HtmlMetadata, ReadsOnlyTheStartOfHugelyNestedPages) {
    // 200 000 nested elements would keep the parser busy for minutes; only the start is read.
    std::string html = "<head><title>Tief</title></head><body>";
    // Adds one million bytes of open tags. The og:title behind them would win over the title
    // element if it were read, so "Tief" shows that reading stopped earlier.
    for (int i = 0; i < 200'000; ++i) html += "<div>";
    html += "<meta property=og:title content=\"Zu tief\">";
    EXPECT_EQ(extractPreview(html, kPage).title, "Tief");
}

TEST(HtmlMetadata, ReadsHostilePagesOnlyUpToTheirAttributeFlood) {
    // Each of these would keep the parser busy for minutes, or make it copy attributes by the million; only
    // the part before the flood is read.
    auto names = [](const std::string& prefix, int count) {
        // Every name is preceded by a blank, so the result can follow a tag name directly: " a0 a1
        // a2".
        std::string text;
        for (int i = 0; i < count; ++i) text += " " + prefix + std::to_string(i);
        return text;
    };
    // The piece receives its index so that the copies can differ from one another.
    auto repeated = [](int count, const std::function<std::string(int)>& piece) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece(i);
        return text;
    };
    struct Case {
        const char* name;
        std::string flood;
    };
    // The floods differ in where the cost arises. The back-to-back one has two attributes per
    // round with no blank between them, 100 000 in total. Repeated html tags merge their
    // attributes into one root, here 300 times 200 distinct names. The 4000 b elements differ in
    // z0, z1 and so on, so no two are identical. In the last case an HTML parser reopens the b in
    // each new paragraph, which would copy 3990 attributes 4990 times, nearly 20 million.
    const std::vector<Case> cases = {
        {"one element with 100 000 attributes", "<meta" + names("a", 100'000) + ">"},
        {"attributes quoted back to back",
         "<meta" +
             repeated(50'000,
                      [](int i) { return " a" + std::to_string(i) + "=\"\"b" + std::to_string(i) + "=''"; }) +
             ">"},
        {"root elements whose attributes add up",
         repeated(300, [&](int i) { return "<html" + names("h" + std::to_string(i) + "_", 200) + ">"; })},
        {"formatting elements that differ in one attribute",
         "<body>" +
             repeated(4000, [&](int i) { return "<b" + names("a", 20) + " z" + std::to_string(i) + ">"; })},
        {"a formatting element copied into every paragraph",
         "<body><p><b" + names("a", 3990) + ">" + repeated(4990, [](int) { return std::string("<p>x"); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The title comes before the flood and has to survive it; losing the whole preview would
        // fail the test just as reading on to "Hinten" would.
        std::string html = "<head><title>Vorne</title>" + c.flood + "<meta property=og:title content=Hinten>";
        EXPECT_EQ(extractPreview(html, kPage).title, "Vorne");
    }

    // An ordinary head with many attributes is read to its end.
    std::string head =
        "<head>" +
        repeated(1000, [](int i) { return "<link rel=preload href=\"/s/" + std::to_string(i) + ".js\">"; }) +
        "<meta property=og:title content=Hinten></head><body>" +
        repeated(200, [](int i) { return "<p><a href=\"/" + std::to_string(i) + "\">x</a></p>"; });
    // The head holds 2000 link attributes spread over 1000 elements, which must not be mistaken
    // for a flood.
    EXPECT_EQ(extractPreview(head, kPage).title, "Hinten");
}

TEST(TextEncoding, ReplacesInvalidUtf8) {
    // An invalid sequence becomes one U+FFFD (EF BF BD) as a whole, not one per byte: the four
    // bytes F4 90 80 80 give a single replacement. Valid text next to it is kept. The literals are
    // split because "\xFFb" would read the b as another hex digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Grüße €😀", "Grüße €😀"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},              // cut off at the end
        {"\xC0\xAF", "\xEF\xBF\xBD"},          // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},      // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"\xE2\x82"
         "x",
         "\xEF\xBF\xBD"
         "x"},  // sequence broken off
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(toValidUtf8(input), expected);
}

TEST(TextEncoding, DecodesTheDeclaredCharacterSet) {
    struct Case {
        std::string body, contentType, expected;
    };
    // A byte order mark beats the header, and a meta declaration is used when the header names no
    // character set. Text declared as ISO-8859-1 is read as windows-1252, which is why byte 80
    // becomes "€". An unknown name leaves the body to be read as UTF-8, with invalid bytes
    // replaced. The meta tag itself stays in the text unchanged.
    const std::vector<Case> cases = {
        {"Gr\xFC\xDF"
         "e \x80",
         "text/html; charset=ISO-8859-1", "Grüße €"},
        {"Gr\xFC\xDF"
         "e",
         "text/html; charset=\"windows-1252\"", "Grüße"},
        {"<meta charset=\"latin1\"><title>K\xE4se</title>", "text/html",
         "<meta charset=\"latin1\"><title>Käse</title>"},
        {"<meta http-equiv=Content-Type content='text/html; charset=koi8-r'>\xF0", "text/html",
         "<meta http-equiv=Content-Type content='text/html; charset=koi8-r'>П"},
        {"\xEF\xBB\xBFK\xC3\xA4se", "text/html; charset=latin1", "Käse"},  // the byte order mark wins
        {"K\xC3\xA4se \xFF", "text/html", "Käse \xEF\xBF\xBD"},
        {"K\xC3\xA4se", "text/html; charset=keine-echte-kodierung", "Käse"},
        {"K\xC3\xA4se", "text/html; charset=utf-8//TRANSLIT", "Käse"},
    };
    for (const auto& [body, contentType, expected] : cases) {
        EXPECT_EQ(decodeHtmlToUtf8(body, contentType), expected) << contentType;
    }
}
