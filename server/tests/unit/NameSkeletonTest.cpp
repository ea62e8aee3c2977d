#include <gtest/gtest.h>

#include "domain/NameSkeleton.hpp"

using kestrun::domain::nameSkeleton;

TEST(NameSkeleton, LookAlikeNamesMeetAndDistinctNamesStayApart) {
    struct Case {
        std::string first;
        std::string second;
        bool alike;
    };
    const std::vector<Case> cases = {
        {"owner", "owner", true},
        {"\u043e\u0077\u006e\u0435\u0072", "owner", true},  // Cyrillic о and е among Latin letters
        {"\u043e\u0077\u006e\u0435\u0072", "Owner", true},
        {"\u041e\u0412\u041d\u0415\u0420", "OBHEP", true},  // all Cyrillic capitals
        {"rn", "m", true},
        {"modern", "rnodern", true},
        {"0wner", "Owner", true},
        {"0wner", "owner", true},  // names are unique regardless of case, so look-alikes are too
        {"Owner", "owner", true},
        {"adm1n", "admln", true},  // "1" and "l" look alike
        {"adm1n", "admin", true},  // and so do "ADM1N" and "ADMIN", names being the same in any case
        {"mika", "MIKA", true},
        {"Mika", "mIka", true},
        {"\u0432\u0435\u0440\u0430", "BEPA", true},  // Cyrillic small вера, capital ВЕРА looks like BEPA
        {"Straße", "STRASSE", true},
        {"Ⅰnfo", "Info", true},           // Roman numeral one and capital I
        {"ｏｗｎｅｒ", "owner", true},    // full-width letters
        {"pa\u0443pal", "paypal", true},  // Cyrillic у
        {"owner", "owners", false},
        {"owner", "own3r", false},
        {"anna", "anne", false},
        {"Jörg", "Jorg", false},
        {"mia", "nia", false},
        {"Kestrun", "Kestrel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        EXPECT_EQ(nameSkeleton(c.first) == nameSkeleton(c.second), c.alike)
            << nameSkeleton(c.first) << " vs " << nameSkeleton(c.second);
    }
}

TEST(NameSkeleton, IsStableAndAFixedPoint) {
    // The stored skeleton of an existing account must match the one computed for a new name later.
    for (const std::string name :
         {"owner", "\u043e\u0077\u006e\u0435\u0072", "rnodern", "Straße", "日本語"}) {
        SCOPED_TRACE(name);
        std::string once = nameSkeleton(name);
        EXPECT_FALSE(once.empty());
        EXPECT_EQ(nameSkeleton(name), once);
        EXPECT_EQ(nameSkeleton(once), once);
    }
}
