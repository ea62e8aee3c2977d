/*
 * Formats byte counts with a decimal comma and puts the limit into the German refusal text.
 */
#include "media/UploadLimit.hpp"

namespace kestrun::media {

std::string byteSizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * 1024;
    if (bytes < kKiB) return std::to_string(bytes) + " Bytes";
    std::uint64_t unit = bytes < kMiB ? kKiB : kMiB;
    // For 1600000 bytes, 16000000 / 1048576 gives 15 tenths, shown as "1,5 MiB"; a zero tenth is
    // left out.
    std::uint64_t tenths = bytes * 10 / unit;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text + (unit == kKiB ? " KiB" : " MiB");
}

std::string uploadTooLargeMessage(std::uint64_t limitBytes) {
    return "Die Datei ist zu groß (höchstens " + byteSizeText(limitBytes) + ").";
}

}  // namespace kestrun::media
