#pragma once

#include <cstdint>
#include <string>

namespace kestrun::media {

// A size for people: "25 MiB", "1,5 MiB", "512 KiB" or "100 Bytes"; rounded down, so a limit is never
// shown larger than it is.
std::string byteSizeText(std::uint64_t bytes);

// The refusal of an upload above the limit.
std::string uploadTooLargeMessage(std::uint64_t limitBytes);

}  // namespace kestrun::media
