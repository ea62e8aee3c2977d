#pragma once

#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrun::store {

// Reads the columns of a result row by position, whatever type each engine reports for them
// (SQLite and PostgreSQL disagree about integers and computed columns).
class RowReader {
  public:
    explicit RowReader(const soci::row& row) : row_(row) {}

    std::string text(std::size_t column) const;
    std::optional<std::string> optionalText(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    bool flag(std::size_t column) const { return integer(column) != 0; }
    bool isNull(std::size_t column) const { return row_.get_indicator(column) == soci::i_null; }

  private:
    const soci::row& row_;
};

}  // namespace kestrun::store
