/*
 * Compresses a whole text in one call into a buffer sized for the worst case.
 */
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <vector>

/// `text` brotli-compressed, as the build embeds the client's files.
inline std::vector<unsigned char> compressed(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
    // Goes in as the buffer's capacity and comes back as the length written.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}
