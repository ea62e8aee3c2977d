/*
 * Pins how the JSON arguments of start_screenshare are parsed and which message a bad value gives.
 * A table of rejected inputs drives one parameterised test that compares complete messages; two
 * further tests cover accepted input at the limits of the ranges and optional values that are left
 * out. The parser checks presence, type and range, and leaves unset options empty instead of
 * filling in defaults.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/ScreenshareArguments.hpp"

using namespace kestrun::host;

namespace {

// The text is the complete message, so a change of wording, key name or range shows up as a
// failure.
struct RejectedCase {
    const char* arguments;
    const char* text;
};

// A required key that is missing and one that is null give different messages, while optional keys
// allow null and say so. 4294967296 is one above the 32-bit limit. 18446744073709551616 is one
// above the 64-bit limit; Boost.JSON reads such a number as a double, so it fails as no whole
// number, as 29.97 does.
const RejectedCase kRejected[] = {
    {R"({"bearerToken":"t"})", "Ungültiges Argument \"whipUrl\" für start_screenshare: fehlt"},
    {R"({"whipUrl":"https://w"})", "Ungültiges Argument \"bearerToken\" für start_screenshare: fehlt"},
    {R"({"whipUrl":null,"bearerToken":"t"})",
     "Ungültiges Argument \"whipUrl\" für start_screenshare: Text erwartet"},
    {R"({"whipUrl":5,"bearerToken":"t"})",
     "Ungültiges Argument \"whipUrl\" für start_screenshare: Text erwartet"},
    {R"({"whipUrl":"w","bearerToken":["t"]})",
     "Ungültiges Argument \"bearerToken\" für start_screenshare: Text erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","captureType":1})",
     "Ungültiges Argument \"captureType\" für start_screenshare: Text oder null erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","width":-1})",
     "Ungültiges Argument \"width\" für start_screenshare: ganze Zahl von 0 bis 4294967295 oder null "
     "erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","height":4294967296})",
     "Ungültiges Argument \"height\" für start_screenshare: ganze Zahl von 0 bis 4294967295 oder null "
     "erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","fps":29.97})",
     "Ungültiges Argument \"fps\" für start_screenshare: ganze Zahl von 0 bis 4294967295 oder null erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","bitrateKbps":"8000"})",
     "Ungültiges Argument \"bitrateKbps\" für start_screenshare: ganze Zahl von 0 bis 4294967295 oder null "
     "erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","monitorIndex":true})",
     "Ungültiges Argument \"monitorIndex\" für start_screenshare: ganze Zahl von 0 bis 4294967295 oder null "
     "erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","hwnd":-5})",
     "Ungültiges Argument \"hwnd\" für start_screenshare: ganze Zahl von 0 bis 18446744073709551615 oder "
     "null erwartet"},
    {R"({"whipUrl":"w","bearerToken":"t","hwnd":18446744073709551616})",
     "Ungültiges Argument \"hwnd\" für start_screenshare: ganze Zahl von 0 bis 18446744073709551615 oder "
     "null erwartet"},
    {R"(["w","t"])", "Ungültige Argumente für start_screenshare: JSON-Objekt erwartet"},
};

// Needs no members: it gives the suite its name and GetParam() its type.
class RejectedArguments : public testing::TestWithParam<RejectedCase> {};

}  // namespace

TEST_P(RejectedArguments, NameTheCommandAndTheKey) {
    // The input must be valid JSON, since this parse throws on a syntax error; the test is about
    // the values.
    auto parsed = parseScreenshareArguments(boost::json::parse(GetParam().arguments));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), GetParam().text);
}

// Makes one test per table row, so a failing row is reported by its index and the others still
// run.
INSTANTIATE_TEST_SUITE_P(ScreenshareArguments, RejectedArguments, testing::ValuesIn(kRejected));

TEST(ScreenshareArguments, TakesEveryKeyAtTheEdgesOfItsRange) {
    // Boost.JSON stores the largest handle as an unsigned number and small ones such as 60 as
    // signed, so both forms have to be accepted. The \" pairs are JSON escapes, as the raw string
    // leaves them alone. An unknown key is skipped, even with an object as its value.
    auto parsed = parseScreenshareArguments(boost::json::parse(R"({
        "whipUrl": "https://voice.example/whip?x=\"a b\"", "bearerToken": "tok en", "captureType": "window",
        "hwnd": 18446744073709551615, "monitorIndex": 0, "width": 4294967295, "height": 1080, "fps": 60,
        "bitrateKbps": 8000, "unknownKey": {"ignored": true}})"));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const auto& arguments = parsed.value();
    EXPECT_EQ(arguments.whipUrl, "https://voice.example/whip?x=\"a b\"");
    EXPECT_EQ(arguments.bearerToken, "tok en");
    EXPECT_EQ(arguments.captureType, "window");
    EXPECT_EQ(arguments.hwnd, 18446744073709551615ULL);
    EXPECT_EQ(arguments.monitorIndex, 0U);
    EXPECT_EQ(arguments.width, 4294967295U);
    EXPECT_EQ(arguments.height, 1080U);
    EXPECT_EQ(arguments.fps, 60U);
    EXPECT_EQ(arguments.bitrateKbps, 8000U);
}

TEST(ScreenshareArguments, NullAndAbsentOptionalsStayEmpty) {
    // Empty texts pass for the required keys, because they are present and of the right type. The
    // bitrate is missing while the width is null, and both must end up the same.
    auto parsed = parseScreenshareArguments(
        boost::json::parse(R"({"whipUrl":"","bearerToken":"","captureType":null,"hwnd":null,"width":null})"));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // These check for a missing value, not for zero: a width of 0 would count as given. The
    // defaults come later, in captureSettings().
    EXPECT_FALSE(parsed.value().captureType);
    EXPECT_FALSE(parsed.value().hwnd);
    EXPECT_FALSE(parsed.value().width);
    EXPECT_FALSE(parsed.value().bitrateKbps);
}
