/*
 * Lists a database's tables for either engine, quotes names for use in SQL text, and gathers
 * upload names from text, with no state shared between the functions.
 */
#include "store/Catalogue.hpp"

namespace kestrun::store {

std::vector<std::string> tablesInDatabase(soci::session& sql, Engine engine) {
    std::vector<std::string> tables;
    const char* query = engine == Engine::Sqlite
                            ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                            : "SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'";
    soci::rowset<std::string> rows = sql.prepare << query;
    for (const std::string& name : rows) tables.push_back(name);
    return tables;
}

std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    // A quote inside the name is doubled so that it does not end the identifier: a"b becomes
    // "a""b".
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

void collectUploadNames(std::string_view text, std::set<std::string>& names) {
    constexpr std::string_view marker = "/uploads/";
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        // The name ends at the first character outside this set or at the end of the text:
        // "/uploads/ab1.png)" gives ab1.png, while "/uploads/X" gives an empty name, which is
        // skipped.
        std::size_t end = text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz.", start);
        std::string_view name = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!name.empty()) names.emplace(name);
    }
}

}  // namespace kestrun::store
