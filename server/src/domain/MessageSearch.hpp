#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/MessageSearch.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;

// What a member asks the search of one server.
struct SearchQuestion {
    std::string text;
    std::optional<std::string> channel_id;
    std::optional<std::string> from;  // a user name, letter case ignored, "@" before it or not
    std::optional<std::string> has;   // "image" or "file"
    std::optional<int> limit;
    std::optional<std::string> cursor;  // where the page before ended (`SearchAnswer::next_cursor`)
};

// A page of found messages and how many there are in all (`total_exact` false: more than `total`).
struct SearchAnswer {
    std::vector<model::SearchHit> hits;
    int total = 0;
    bool total_exact = true;
    std::optional<std::string> next_cursor;  // none on the last page
};

// Finds messages of one server by their words, only in the channels the asker sees at the moment of asking.
class MessageSearch {
  public:
    static constexpr std::size_t kMinLength = 2;
    static constexpr std::size_t kMaxLength = 200;
    static constexpr int kDefaultLimit = 25;
    static constexpr int kMaxLimit = 100;

    MessageSearch(store::Database& database, AccessGuard& access);

    // Messages that hold every word as written first, then those that hold it in another spelling
    // (without diacritics, umlauts spelt out); each newest first.
    SearchAnswer search(const std::string& userId, const std::string& serverId,
                        const SearchQuestion& question);

    // The cursor as the answer names it, and back; a text that names none is refused.
    static std::string cursorText(const model::SearchCursor& cursor);
    static model::SearchCursor cursorOf(const std::string& text);

  private:
    AccessGuard& access_;
    store::Database& database_;
};

}  // namespace kestrun::domain
