#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ServerArt.hpp"

namespace kestrun::domain {

constexpr std::size_t kMinArtNameLength = 2;
constexpr std::size_t kMaxArtNameLength = 32;

// What a server takes of one kind: how many pieces, how large a picture, of which types (as the picture's
// bytes show them), and the refusals of a picture outside that.
struct ArtLimits {
    std::size_t max_count;
    std::uint64_t max_bytes;
    std::vector<std::string_view> types;
    const char* too_large;
    const char* wrong_type;
};

// Emojis: at most 50 per server, PNG, JPEG, GIF or WebP of at most 256 KiB. Stickers: at most 30 per
// server, PNG, GIF or WebP of at most 500 KiB. Animated pictures count as their type.
const ArtLimits& artLimits(model::ArtKind kind);

// Each check throws a Refusal with a German text when the value is not acceptable.

// An emoji's name, trimmed: 2 to 32 of the letters a-z and A-Z, digits and underscores, so that ":name:"
// in a message names it without doubt.
std::string emojiName(const std::string& name);

// A sticker's name, trimmed: 2 to 32 characters, none of them a control character, ":", "[" or "]", which
// would break the sticker's token in a message.
std::string stickerName(const std::string& name);

std::string artName(model::ArtKind kind, const std::string& name);

// The refusal of a name the server already has for this kind, and of a server holding as many as it may.
const char* artNameTaken(model::ArtKind kind);
const char* artFull(model::ArtKind kind);
const char* artNotFound(model::ArtKind kind);

}  // namespace kestrun::domain
