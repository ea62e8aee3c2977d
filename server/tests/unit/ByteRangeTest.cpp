/*
 * Pins down how a Range header and a file size become an offset and a length. A usable range gives
 * a slice clipped to the file, a well-formed one that selects no byte is unsatisfiable, and
 * anything else falls back to the whole file.
 */
#include <gtest/gtest.h>

#include "api/ByteRange.hpp"

using kestrun::api::requestedRange;
using Kind = kestrun::api::RequestedRange::Kind;

TEST(ByteRange, OneRangeOfAFile) {
    struct Case {
        const char* header;
        std::uint64_t size;
        Kind kind;
        std::uint64_t offset, length;
    };
    // Ends are inclusive, so 0-99 is 100 bytes. In 990-5000 the end is cut to byte 999, leaving
    // 1000 - 990 = 10. A suffix longer than the file, -5000, starts at 0 and is still a slice. A
    // start too large for 64 bits counts as not understood, not as unsatisfiable.
    const std::vector<Case> cases = {
        {"", 1000, Kind::Whole, 0, 1000},
        {"bytes=0-99", 1000, Kind::Slice, 0, 100},
        {"bytes=100-", 1000, Kind::Slice, 100, 900},
        {"bytes=990-5000", 1000, Kind::Slice, 990, 10},
        {"bytes=999-999", 1000, Kind::Slice, 999, 1},
        {"bytes=-10", 1000, Kind::Slice, 990, 10},
        {"bytes=-5000", 1000, Kind::Slice, 0, 1000},
        {"bytes=1000-", 1000, Kind::Unsatisfiable, 0, 0},
        {"bytes=5000-6000", 1000, Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", 1000, Kind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
        // Forms that are not understood ask for the whole file.
        {"bytes=0-1,5-6", 1000, Kind::Whole, 0, 1000},
        {"bytes=9-3", 1000, Kind::Whole, 0, 1000},
        {"bytes=a-b", 1000, Kind::Whole, 0, 1000},
        {"bytes=-", 1000, Kind::Whole, 0, 1000},
        {"bytes=5", 1000, Kind::Whole, 0, 1000},
        {"bytes= 0-5", 1000, Kind::Whole, 0, 1000},
        {"items=0-5", 1000, Kind::Whole, 0, 1000},
        {"bytes=99999999999999999999999-", 1000, Kind::Whole, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto range = requestedRange(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        EXPECT_EQ(range.offset, c.offset);
        EXPECT_EQ(range.length, c.length);
    }
}
