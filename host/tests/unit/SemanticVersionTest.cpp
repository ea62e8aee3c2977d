/*
 * Checks how version texts are parsed and compared. A helper turns text into a version and reports
 * a failed parse, so the comparison tests can work on plain strings.
 */
#include <gtest/gtest.h>

#include "core/SemanticVersion.hpp"

using kestrun::host::SemanticVersion;

namespace {

SemanticVersion version(const char* text) {
    auto parsed = SemanticVersion::parse(text);
    EXPECT_TRUE(parsed) << text;
    // The fallback keeps a failed parse from reading an empty result; the test goes on with 0.0.0.
    return parsed.value_or(*SemanticVersion::parse("0.0.0"));
}

}  // namespace

TEST(SemanticVersion, OrdersByPrecedence) {
    // Each entry is lower than the next.
    const char* ascending[] = {
        "0.1.9",       "0.1.36",        "0.1.37-alpha",   "0.1.37-alpha.1", "0.1.37-alpha.beta",
        "0.1.37-beta", "0.1.37-beta.2", "0.1.37-beta.11", "0.1.37-rc.1",    "0.1.37",
        "0.1.38",      "0.2.0",         "0.10.0",         "1.0.0",          "10.0.0"};
    // Only neighbours are compared, in both directions: 15 entries give 14 pairs. "0.1.9" before
    // "0.1.36" fails under plain text comparison.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(version(ascending[i]), version(ascending[i + 1]))
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(version(ascending[i + 1]), version(ascending[i]))
            << ascending[i + 1] << " > " << ascending[i];
    }
}

TEST(SemanticVersion, BuildMetadataDoesNotCount) {
    EXPECT_EQ(version("0.1.37+build.5"), version("0.1.37"));
    EXPECT_FALSE(version("0.1.37+linux") > version("0.1.37"));
}

TEST(SemanticVersion, RefusesWhatIsNotAVersion) {
    // The last entry has 20 digits and exceeds an unsigned 64-bit integer.
    for (const char* text : {"", "0.1", "0.1.37.1", "v0.1.38", "01.1.1", "0.1.x", "0.1.37-", "0.1.37-01",
                             "0.1.37+", "0.1.-1", " 0.1.37", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(SemanticVersion::parse(text)) << text;
    }
}
