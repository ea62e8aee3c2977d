/*
 * Converts one column of a row to text or a 64-bit integer by switching on the type the engine
 * reported. NULL is settled before the switch, since it has no value to fetch.
 */
#include "store/RowReader.hpp"

namespace kestrun::store {

std::string RowReader::text(std::size_t column) const { return optionalText(column).value_or(""); }

std::optional<std::string> RowReader::optionalText(std::size_t column) const {
    if (isNull(column)) return std::nullopt;
    switch (row_.get_properties(column).get_data_type()) {
        // Each case fetches exactly the type reported, because soci throws on a mismatched get.
        case soci::dt_string:
            return row_.get<std::string>(column);
        case soci::dt_integer:
            return std::to_string(row_.get<int>(column));
        case soci::dt_long_long:
            return std::to_string(row_.get<long long>(column));
        case soci::dt_unsigned_long_long:
            return std::to_string(row_.get<unsigned long long>(column));
        case soci::dt_double:
            return std::to_string(row_.get<double>(column));
        default:
            return std::nullopt;
    }
}

// NULL and types not listed read as 0, so a caller that must tell them from a stored 0 asks isNull
// first.
std::int64_t RowReader::integer(std::size_t column) const {
    if (isNull(column)) return 0;
    switch (row_.get_properties(column).get_data_type()) {
        case soci::dt_integer:
            return row_.get<int>(column);
        case soci::dt_long_long:
            return row_.get<long long>(column);
        case soci::dt_unsigned_long_long:
            return static_cast<std::int64_t>(row_.get<unsigned long long>(column));
        // The fraction is cut off: 2.9 reads as 2.
        case soci::dt_double:
            return static_cast<std::int64_t>(row_.get<double>(column));
        case soci::dt_string:
            // Throws when the text does not begin with a number.
            return std::stoll(row_.get<std::string>(column));
        default:
            return 0;
    }
}

}  // namespace kestrun::store
