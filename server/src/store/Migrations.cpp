/*
 * Splits migration scripts into statements for one engine and applies the migrations a database
 * has not recorded yet. migrate asks appliedVersions for the recorded versions, which creates the
 * bookkeeping table first if needed, then runs each remaining migration through statementsOf and
 * stores its version. Migrations run in the order of the list given.
 */
#include "store/Migrations.hpp"

#include <algorithm>
#include <stdexcept>

#include "store/Database.hpp"

namespace kestrun::store {
namespace {

const char* const kEngineMarker = "-- engine:";

// Which engines the statements after a "-- engine: sqlite|postgresql|all" line run on.
enum class Section { None, All, Sqlite, Postgresql };

// A misspelt or empty engine name throws, so its statements cannot slip into the wrong section.
Section sectionOf(const std::string& trimmedLine) {
    if (trimmedLine.rfind(kEngineMarker, 0) != 0) return Section::None;
    std::string name = trimmedLine.substr(std::string(kEngineMarker).size());
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    if (name == "sqlite") return Section::Sqlite;
    if (name == "postgresql") return Section::Postgresql;
    if (name == "all") return Section::All;
    throw std::invalid_argument("Unknown engine in migration: " + name);
}

// Expects a real section: None would count as not Sqlite and so match PostgreSQL.
bool runsOn(Section section, Engine engine) {
    return section == Section::All || (section == Section::Sqlite) == (engine == Engine::Sqlite);
}

}  // namespace

std::vector<std::string> statementsOf(const std::string& sql, Engine engine) {
    std::vector<std::string> statements;
    std::string current;
    Section section = Section::All;
    std::size_t start = 0;
    while (start < sql.size()) {
        std::size_t end = sql.find('\n', start);
        if (end == std::string::npos) end = sql.size();
        std::string line = sql.substr(start, end - start);
        start = end + 1;
        std::string trimmed = line;
        trimmed.erase(0, trimmed.find_first_not_of(" \t\r"));
        // Markers also start with "--", so they must be recognised before the comment check below
        // drops the line.
        if (Section marker = sectionOf(trimmed); marker != Section::None) {
            section = marker;
            continue;
        }
        if (trimmed.rfind("--", 0) == 0 || !runsOn(section, engine)) continue;
        current += line + "\n";
        trimmed.erase(trimmed.find_last_not_of(" \t\r") + 1);
        // Only a semicolon ending the line closes a statement: "a; b;" on one line stays one
        // entry, and "a; -- note" runs on into the next line.
        if (!trimmed.empty() && trimmed.back() == ';') {
            statements.push_back(current);
            current.clear();
        }
    }
    // Keeps a last statement that has no closing semicolon.
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
    return statements;
}

namespace {

void ensureVersionTable(Database& database) {
    database.write([](soci::session& sql) {
        sql << "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT "
               "NULL)";
    });
}

}  // namespace

std::vector<int> appliedVersions(Database& database) {
    ensureVersionTable(database);
    return database.read([](soci::session& sql) {
        std::vector<int> versions;
        soci::rowset<int> rows = (sql.prepare << "SELECT version FROM schema_migrations ORDER BY version");
        for (int version : rows) versions.push_back(version);
        return versions;
    });
}

int migrate(Database& database, const std::vector<Migration>& migrations) {
    std::vector<int> applied = appliedVersions(database);
    int count = 0;
    for (const Migration& migration : migrations) {
        // Looks up each version by itself, so a gap below the highest recorded version is filled
        // too.
        if (std::find(applied.begin(), applied.end(), migration.version) != applied.end()) continue;
        database.write([&](soci::session& sql) {
            for (const std::string& statement : statementsOf(migration.sql, database.engine())) {
                sql << statement;
            }
            // Recorded in the same write as the statements, so a failing statement leaves the
            // version unrecorded.
            sql << "INSERT INTO schema_migrations (version, name) VALUES (:version, :name)",
                soci::use(migration.version), soci::use(migration.name);
        });
        ++count;
    }
    return count;
}

}  // namespace kestrun::store
