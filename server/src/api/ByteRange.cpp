/*
 * Turns a "Range" header into an offset and a length within a file. Checks run from form to
 * content: what cannot be read falls back to the whole file, and only a readable range outside the
 * file is unsatisfiable.
 */
#include "api/ByteRange.hpp"

#include <charconv>
#include <optional>

namespace kestrun::api {
namespace {

// Accepts digits only: signs, blanks, trailing characters and values beyond 64 bits give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

RequestedRange requestedRange(std::string_view header, std::uint64_t size) {
    using Kind = RequestedRange::Kind;
    constexpr std::string_view kUnit = "bytes=";
    RequestedRange whole{Kind::Whole, 0, size};
    if (!header.starts_with(kUnit)) return whole;
    std::string_view spec = header.substr(kUnit.size());
    auto dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return whole;
    std::string_view first = spec.substr(0, dash), last = spec.substr(dash + 1);
    if (first.empty()) {  // the last `suffix` bytes
        auto suffix = number(last);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) return {Kind::Unsatisfiable, 0, 0};
        // "-500" of 2000 bytes gives offset 1500 and length 500; "-5000" is cut to the whole file.
        std::uint64_t length = std::min(*suffix, size);
        return {Kind::Slice, size - length, length};
    }
    auto start = number(first);
    // An open end becomes the largest number and is cut to the file's last byte below.
    auto end = last.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(last);
    if (!start || !end || *end < *start) return whole;
    if (*start >= size) return {Kind::Unsatisfiable, 0, 0};
    // Both ends are inclusive, so "0-499" has length 500. The check above guarantees a size of at
    // least 1, so `size - 1` cannot wrap around.
    std::uint64_t stop = std::min(*end, size - 1);
    return {Kind::Slice, *start, stop - *start + 1};
}

}  // namespace kestrun::api
