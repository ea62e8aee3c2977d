#include "store/ChannelPageQueries.hpp"

#include "store/MessageRows.hpp"

namespace kestrun::store::channel_pages {
namespace {

std::string rows(const std::string& where, const std::string& order, int limit) {
    return std::string("SELECT ") + message_rows::kColumns +
           ", m.sequence FROM messages m LEFT JOIN messages r ON r.id = m.reply_to_id WHERE m.channel_id = "
           ":channel" +
           where + " ORDER BY m.sequence " + order + " LIMIT " + std::to_string(limit);
}

// The message's place, only when it is one of the channel's: else the page is empty.
const char* const kPlace = "(SELECT t.sequence FROM messages t WHERE t.id = :message AND t.channel_id = :owner)";

}  // namespace

std::string newest(int limit) { return rows("", "DESC", limit); }

std::string before(int limit) { return rows(std::string(" AND m.sequence < ") + kPlace, "DESC", limit); }

std::string from(int limit) { return rows(std::string(" AND m.sequence >= ") + kPlace, "ASC", limit); }

std::string after(int limit) { return rows(std::string(" AND m.sequence > ") + kPlace, "ASC", limit); }

std::string details(const std::string& columns, const std::string& table, const std::string& order) {
    return "SELECT " + columns + " FROM messages m JOIN " + table +
           " d ON d.message_id = m.id WHERE m.channel_id = :channel AND m.sequence >= :low AND m.sequence <= "
           ":high" +
           order;
}

}  // namespace kestrun::store::channel_pages
