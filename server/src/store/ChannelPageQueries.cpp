#include "store/ChannelPageQueries.hpp"

#include "store/MessageRows.hpp"

namespace kestrun::store::channel_pages {
namespace {

// The place of `m` in the order of messages_by_channel_page, written as that index holds it.
const std::string kOrder = "(m.sequence + 0)";

std::string rows(const std::string& where, const std::string& order, int limit) {
    return std::string("SELECT ") + message_rows::kColumns +
           ", m.sequence FROM messages m LEFT JOIN messages r ON r.id = m.reply_to_id WHERE m.channel_id = "
           ":channel" +
           where + " ORDER BY " + kOrder + " " + order + " LIMIT " + std::to_string(limit);
}

}  // namespace

std::string place() { return "SELECT sequence FROM messages WHERE id = :message AND channel_id = :channel"; }

std::string newest(int limit) { return rows("", "DESC", limit); }

std::string before(int limit) { return rows(" AND " + kOrder + " < :place", "DESC", limit); }

std::string from(int limit) { return rows(" AND " + kOrder + " >= :place", "ASC", limit); }

std::string after(int limit) { return rows(" AND " + kOrder + " > :place", "ASC", limit); }

std::string details(const std::string& columns, const std::string& table, const std::string& order) {
    return "SELECT " + columns + " FROM messages m JOIN " + table +
           " d ON d.message_id = m.id WHERE m.channel_id = :channel AND " + kOrder + " >= :low AND " +
           kOrder + " <= :high" + order;
}

}  // namespace kestrun::store::channel_pages
