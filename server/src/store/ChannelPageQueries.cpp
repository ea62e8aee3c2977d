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

std::string details() {
    // Each kind walks the page's range by the channel's index on its own: one shared subquery of the page's
    // messages would be materialised and scanned. Names differ per kind so that both engines bind them in
    // the order written.
    std::string text;
    int kind = 0;
    auto add = [&](const std::string& columns, const std::string& joins) {
        const std::string n = std::to_string(kind++);
        text += (text.empty() ? "SELECT " : " UNION ALL SELECT ") + columns + " FROM messages m " + joins +
                " WHERE m.channel_id = :channel" + n + " AND " + kOrder + " >= :low" + n + " AND " + kOrder +
                " <= :high" + n;
    };
    // Columns: kind, message, three texts, a text that may be missing, three numbers, the order within the
    // message. Typed NULLs, as PostgreSQL types a column of the union by its first two parts.
    add("0, d.message_id, d.url, d.filename, d.mimetype, CAST(NULL AS TEXT), d.size, d.is_spoiler, "
        "CAST(NULL AS BIGINT), d.position",
        "JOIN message_attachments d ON d.message_id = m.id");
    add("1, d.message_id, d.emoji, d.user_id, NULL, NULL, NULL, NULL, NULL, d.sequence",
        "JOIN reactions d ON d.message_id = m.id");
    add("2, d.message_id, d.id, d.question, NULL, d.expires_at, d.allow_multiple, d.anonymous, d.closed, 0",
        "JOIN polls d ON d.message_id = m.id");
    return text + " ORDER BY 1, 2, 10";
}
}  // namespace kestrun::store::channel_pages
