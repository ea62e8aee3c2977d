/*
 * Gathers the upload names mentioned anywhere in the database's text. It lists the tables, finds
 * the text columns of each, selects the rows where one of them contains the upload path and scans
 * their values for names. The schema is asked on every call, so the code follows it without a
 * fixed list. The result is a set, so a name found in many rows appears once.
 */
#include "store/UploadReferences.hpp"

#include <soci/soci.h>

#include <string_view>
#include <vector>

namespace kestrun::store {
namespace {

// A new table is scanned unless its name matches here. The prefixes also leave out every table
// whose name merely starts with them.
bool holdsNoReferences(const std::string& table) {
    return table == "sessions" || table == "account_tokens" || table == "schema_migrations" ||
           table.starts_with("message_search") || table.starts_with("sqlite_");
}

std::string quotedName(const std::string& name) {
    // Table and column names cannot be bound as parameters, so they are quoted into the statement:
    // a"b becomes "a""b".
    std::string quoted = "\"";
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::vector<std::string> tables(soci::session& sql, Engine engine) {
    const char* query = engine == Engine::Sqlite
                            ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                            : "SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'";
    std::vector<std::string> names;
    soci::rowset<std::string> rows = sql.prepare << query;
    for (const std::string& name : rows)
        if (!holdsNoReferences(name)) names.push_back(name);
    return names;
}

std::vector<std::string> textColumns(soci::session& sql, Engine engine, const std::string& table) {
    // SQLite keeps the type as it was declared, so parts of it are matched: VARCHAR(64) is found
    // through CHAR. A column declared without a type can hold text too and is included. PostgreSQL
    // reports fixed type names, which are compared whole.
    const char* query = engine == Engine::Sqlite
                            ? "SELECT name FROM pragma_table_info(:name) WHERE upper(type) LIKE '%TEXT%' "
                              "OR upper(type) LIKE '%CHAR%' OR upper(type) LIKE '%CLOB%' OR type = ''"
                            : "SELECT column_name FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND table_name = :name "
                              "AND data_type IN ('text', 'character varying', 'character', 'json', 'jsonb')";
    std::string name = table;
    std::vector<std::string> columns;
    soci::rowset<std::string> rows = (sql.prepare << query, soci::use(name));
    for (const std::string& column : rows) columns.push_back(column);
    return columns;
}

// Whatever stands after "/uploads/" in the characters of a stored name; the upload folder only compares it
// with the names it holds, so a longer or odd match keeps nothing but itself.
void collectNames(std::string_view text, std::set<std::string>& names) {
    constexpr std::string_view marker = "/uploads/";
    // In "see /uploads/ab1.png)" the marker is at 4, the name starts at 13 and ends before the ")"
    // at 20, giving "ab1.png". The search then goes on, so one text can yield several names.
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        std::size_t end = text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz.", start);
        std::string_view name = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!name.empty()) names.emplace(name);
    }
}

}  // namespace

std::set<std::string> referencedUploadNames(Database& database) {
    return database.read([&](soci::session& sql) {
        std::set<std::string> names;
        // One snapshot, so a file moved from one row to another meanwhile is seen in one of them.
        soci::transaction snapshot(sql);
        // PostgreSQL accepts this only before the transaction's first query, so it must stay ahead
        // of the table listing.
        if (database.engine() == Engine::Postgresql)
            sql << "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY";
        for (const std::string& table : tables(sql, database.engine())) {
            std::vector<std::string> columns = textColumns(sql, database.engine(), table);
            // Without a text column the SELECT built below would have no columns and no condition.
            if (columns.empty()) continue;
            std::string select, where;
            for (const std::string& column : columns) {
                // The cast lets JSON columns be compared with LIKE and read as strings like the
                // others.
                std::string text = "CAST(" + quotedName(column) + " AS TEXT)";
                select += (select.empty() ? "" : ", ") + text;
                where += (where.empty() ? "" : " OR ") + text + " LIKE '%/uploads/%'";
            }
            soci::rowset<soci::row> rows =
                sql.prepare << "SELECT " + select + " FROM " + quotedName(table) + " WHERE " + where;
            for (const soci::row& row : rows) {
                // One matching column is enough to select a row, so its other columns may be null,
                // and reading a null as a string would throw.
                for (std::size_t i = 0; i < row.size(); ++i)
                    if (row.get_indicator(i) != soci::i_null) collectNames(row.get<std::string>(i), names);
            }
        }
        // Nothing was written, so a rollback ends the snapshot just as well as a commit.
        snapshot.rollback();
        return names;
    });
}

}  // namespace kestrun::store
