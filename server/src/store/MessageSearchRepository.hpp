#pragma once

#include <cstddef>

#include "model/MessageSearch.hpp"

namespace kestrun::store {

class Database;

// The full-text search over channel messages, and the other spellings of their words that it finds them by.
class MessageSearchRepository {
  public:
    explicit MessageSearchRepository(Database& database) : database_(database) {}

    // A page of at most `search.limit` messages the search finds from its cursor on: those that match
    // every word as written first, then those that match in another spelling, each part newest first.
    model::SearchPage search(const model::MessageSearch& search);
    // Stores the folded spellings of up to `batch` messages written before the index held them (they are
    // found by their words as written meanwhile); answers how many it stored, 0 once none are left (or all
    // it met were edited meanwhile, and so hold theirs).
    std::size_t foldOlderMessages(std::size_t batch);

  private:
    Database& database_;
};

}  // namespace kestrun::store
