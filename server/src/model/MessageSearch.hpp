#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Messages.hpp"

namespace kestrun::model {

// Which attachments a searched message must carry: an image (a type beginning "image/"), or a file of any
// other type.
enum class AttachmentKind { Image, File };

// Where a page of search results goes on: the messages that match every word as written come first
// (`exact`), then those that match only in another spelling; each part newest first. `before` is the
// index position of the last message already answered in that part, none to start the part.
struct SearchCursor {
    bool exact = true;
    std::optional<long long> before;
};

// A search over channel messages: every word must occur (a word of two or more characters also as the
// beginning of a longer one), as written or in a folded spelling.
struct MessageSearch {
    std::vector<std::string> words;
    std::vector<std::string> channel_ids;  // where to look; none finds nothing
    std::optional<std::string> author_id;
    std::optional<AttachmentKind> has;
    int limit = 25;
    SearchCursor cursor;
};

// One page of what a search finds, and how many it finds in all: exact up to `kCountedAtMost` while a count
// is quick; else `total_exact` is false and there are at least `total` (more than `kCountedAtMost` when it
// says one more).
struct SearchPage {
    static constexpr int kCountedAtMost = 1000;
    std::vector<Message> messages;
    int total = 0;
    bool total_exact = true;
    std::optional<SearchCursor> next;  // none when this page holds the last match
};

// A found message with its channel's name and the colour its author's highest role gives the name.
struct SearchHit {
    Message message;
    std::string channel_name;
    std::optional<std::string> role_color;
};

}  // namespace kestrun::model
