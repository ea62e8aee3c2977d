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
    std::optional<std::string> from;  // a user name, letter case ignored
    std::optional<std::string> has;   // "image" or "file"
    std::optional<int> limit;
};

// Finds messages of one server by their words, only in the channels the asker sees at the moment of asking.
class MessageSearch {
  public:
    static constexpr std::size_t kMinLength = 2;
    static constexpr std::size_t kMaxLength = 200;
    static constexpr int kDefaultLimit = 25;
    static constexpr int kMaxLimit = 100;

    MessageSearch(store::Database& database, AccessGuard& access);

    // Newest first.
    std::vector<model::SearchHit> search(const std::string& userId, const std::string& serverId,
                                         const SearchQuestion& question);

  private:
    AccessGuard& access_;
    store::Database& database_;
};

}  // namespace kestrun::domain
