#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Messages.hpp"

namespace kestrun::model {

// Which attachments a searched message must carry: an image (a type beginning "image/"), or a file of any
// other type.
enum class AttachmentKind { Image, File };

// A search over channel messages: every word must occur (a word of two or more characters also as the
// beginning of a longer one).
struct MessageSearch {
    std::vector<std::string> words;
    std::vector<std::string> channel_ids;  // where to look; none finds nothing
    std::optional<std::string> author_id;
    std::optional<AttachmentKind> has;
    int limit = 25;
};

// A found message with its channel's name and the colour its author's highest role gives the name.
struct SearchHit {
    Message message;
    std::string channel_name;
    std::optional<std::string> role_color;
};

}  // namespace kestrun::model
