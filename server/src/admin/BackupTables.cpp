/*
 * Settles what belongs in a backup: a fixed list of tables, the names deliberately kept out of it,
 * and the columns that accept values, asked of the live database. It also gives the migration
 * numbers by which the versions of backup, database and program are compared.
 */
#include "admin/BackupTables.hpp"

#include <algorithm>

#include "store/Migrations.hpp"

namespace kestrun::admin {

// Import walks this list backwards to delete rows and refuses a backup naming a table that is not
// in it, so a new table belongs here, after the tables it refers to.
const std::vector<std::string>& backedUpTables() {
    static const std::vector<std::string> tables = {
        "users",
        "servers",
        "roles",
        "members",
        "member_roles",
        "categories",
        "channels",
        "permission_overwrites",
        "bans",
        "messages",
        "message_attachments",
        "reactions",
        "polls",
        "poll_options",
        "poll_votes",
        "direct_messages",
        "channel_mutes",
        "server_mutes",
        "bookmarks",
        "message_reports",
        "audit_log",
        "friendships",
        "blocks",
        "user_notes",
        "user_settings",
        "forum_tags",
        "forum_posts",
        "forum_post_tags",
        "forum_post_attachments",
        "forum_upvotes",
        "thread_messages",
        "thread_message_attachments",
        "forum_view_prefs",
        "server_emojis",
        "server_stickers",
        "server_events",
        "server_event_interests",
        "shop_items",
        "user_items",
        "webhooks",
        "reaction_roles",
        "automod_settings",
    };
    return tables;
}

bool leftOutOfBackup(const std::string& table) {
    return table == "sessions" || table == "account_tokens" || table == "schema_migrations" ||
           table.starts_with("message_search") || table.starts_with("sqlite_");
}

std::vector<std::string> writableColumns(soci::session& sql, store::Engine engine, const std::string& table) {
    std::vector<std::string> columns;
    std::string name = table;
    // Both queries take the table name as a bound value. SQLite's table_info leaves generated
    // columns out by itself, while PostgreSQL needs the is_generated condition for that.
    const char* query = engine == store::Engine::Sqlite
                            ? "SELECT name FROM pragma_table_info(:name) ORDER BY cid"
                            : "SELECT column_name FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND table_name = :name "
                              "AND is_generated = 'NEVER' ORDER BY ordinal_position";
    soci::rowset<std::string> rows = (sql.prepare << query, soci::use(name));
    for (const std::string& column : rows) columns.push_back(column);
    return columns;
}

int appliedMigration(store::Database& database) {
    std::vector<int> versions = store::appliedVersions(database);
    // Taking the last entry relies on the versions being in ascending order.
    return versions.empty() ? 0 : versions.back();
}

int newestMigration() {
    const auto& migrations = store::embeddedMigrations();
    return migrations.empty() ? 0 : migrations.back().version;
}

}  // namespace kestrun::admin
