#pragma once

#include <string>
#include <string_view>

namespace kestrun::media {

constexpr std::size_t kMaxDisplayNameBytes = 255;

// A client's file name made fit to show: only the part after the last "/" or "\", invalid UTF-8 replaced by
// U+FFFD, control characters removed, at most 255 bytes cut at a character boundary, "datei" when nothing
// is left. It is never used as a path.
std::string displayFileName(std::string_view clientName);

}  // namespace kestrun::media
