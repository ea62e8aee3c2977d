#pragma once

#include <string>

namespace kestrun::model {

// A server's own pictures: emojis, written in text as ":name:", and stickers, sent as messages of their own.
enum class ArtKind { Emoji, Sticker };

struct ServerArt {
    std::string id;
    std::string server_id;
    std::string name;
    std::string url;          // the stored picture, "/uploads/<name>"
    std::string server_name;  // filled for the stickers offered over all of a user's servers
};

}  // namespace kestrun::model
