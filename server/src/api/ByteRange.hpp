#pragma once

#include <cstdint>
#include <string_view>

namespace kestrun::api {

// What a "Range" header asks of a file: all of it, one slice, or a slice outside the file.
struct RequestedRange {
    enum class Kind { Whole, Slice, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// One "bytes=" range ("a-b", "a-" or "-suffix") of a file of `size` bytes. An absent or malformed header,
// another unit or several ranges ask for the whole file, which is always a correct answer.
RequestedRange requestedRange(std::string_view header, std::uint64_t size);

}  // namespace kestrun::api
