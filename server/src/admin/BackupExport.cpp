/*
 * Writes a backup of the database and its uploads through a BackupWriter. exportBackup first lets
 * writeRows put out a manifest and then, for each table, a header line followed by one JSON array
 * per row, all read in one transaction. On the way the upload names found in text values are
 * gathered, and the files of those names are written after the rows. A closing line with the file
 * count comes last, before finish. An unknown table, an unsupported column type or a wrong row
 * count throws BackupError, so finish is not reached.
 */
#include "admin/BackupExport.hpp"

#include <algorithm>
#include <boost/json/value_from.hpp>
#include <ostream>
#include <set>
#include <string_view>

#include "admin/BackupFile.hpp"
#include "admin/BackupTables.hpp"
#include "domain/Clock.hpp"
#include "media/UploadStore.hpp"
#include "store/Catalogue.hpp"
#include "store/Database.hpp"

namespace kestrun::admin {
namespace {

boost::json::value valueOf(const soci::row& row, std::size_t column) {
    // Has to come before the switch: SOCI throws when a null column is fetched as a plain value.
    if (row.get_indicator(column) == soci::i_null) return nullptr;
    // Each case fetches exactly the type SOCI reports for the column, since row.get throws on a
    // mismatch. Other types, such as dates, end the export instead of being converted.
    switch (row.get_properties(column).get_data_type()) {
        case soci::dt_string:
            return boost::json::string(row.get<std::string>(column));
        case soci::dt_integer:
            return row.get<int>(column);
        case soci::dt_long_long:
            return row.get<long long>(column);
        case soci::dt_unsigned_long_long:
            return row.get<unsigned long long>(column);
        case soci::dt_double:
            return row.get<double>(column);
        default:
            throw BackupError("column " + row.get_properties(column).get_name() +
                              " has a type backups do not hold");
    }
}

// Stored names after "/uploads/" in a text: avatars, attachments, emojis and every other stored picture.
void collectStoredNames(std::string_view text, std::set<std::string>& names) {
    // The candidates go into a set of their own first, because a text can hold something after
    // "/uploads/" that is no stored name. The caller's set grows over all rows, so a picture used
    // in two rows is written once.
    std::set<std::string> found;
    store::collectUploadNames(text, found);
    for (auto& name : found)
        if (media::UploadStore::storedName(name)) names.insert(name);
}

std::int64_t count(soci::session& sql, const std::string& table) {
    long long rows = 0;
    // A table name cannot be a bound parameter, so it is quoted into the statement.
    sql << "SELECT COUNT(*) FROM " + store::quotedName(table), soci::into(rows);
    return rows;
}

std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const auto& column : columns) list += (list.empty() ? "" : ", ") + store::quotedName(column);
    return list;
}

// The tables of the list that this database has; refuses a table that is neither in the list nor left out
// on purpose, so that no data is silently missing from a backup.
std::vector<std::string> tablesToSave(soci::session& sql, store::Engine engine) {
    std::vector<std::string> present = store::tablesInDatabase(sql, engine);
    const auto& known = backedUpTables();
    for (const auto& table : present) {
        // A table has to be named in one of the two lists, so a migration that adds a table must
        // also add it to one of them, or every export fails.
        if (!leftOutOfBackup(table) && std::find(known.begin(), known.end(), table) == known.end())
            throw BackupError("the database has a table backups do not know: " + table);
    }
    // The result follows the order of backedUpTables, not that of the database. A listed table the
    // database lacks is skipped without an error.
    std::vector<std::string> tables;
    for (const auto& table : known)
        if (std::find(present.begin(), present.end(), table) != present.end()) tables.push_back(table);
    return tables;
}

// Writes the manifest and every row, all read in one snapshot; answers the stored names the rows refer to.
std::set<std::string> writeRows(store::Database& database, BackupWriter& writer, BackupFigures& figures,
                                std::ostream& progress) {
    std::set<std::string> uploads;
    database.read([&](soci::session& sql) {
        // Everything below shares this transaction. PostgreSQL accepts the isolation level only
        // before the first query, so it is set ahead of all reads; at its default level each
        // statement would see its own snapshot.
        soci::transaction snapshot(sql);
        // SQLite: the first read fixes the snapshot of the transaction (WAL keeps it while writers go on).
        if (database.engine() == store::Engine::Postgresql)
            sql << "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY";
        int migration = 0;
        // MAX over an empty table yields null, which SOCI reports as an error unless an indicator
        // is given. The manifest then holds 0.
        soci::indicator none = soci::i_ok;
        sql << "SELECT MAX(version) FROM schema_migrations", soci::into(migration, none);
        std::vector<std::string> tables = tablesToSave(sql, database.engine());
        boost::json::object counts;
        // Counted before any row is written, because the manifest comes first in the file and
        // carries the counts of all tables.
        for (const auto& table : tables) counts[table] = count(sql, table);
        writer.line(boost::json::object{
            {"format", kBackupFormat},
            {"version", kBackupFormatVersion},
            {"migration", none == soci::i_null ? 0 : migration},
            {"engine", database.engine() == store::Engine::Sqlite ? "sqlite" : "postgresql"},
            {"created_at", domain::isoTimestamp()},
            {"tables", counts}});
        for (const auto& table : tables) {
            // One list serves the header line, the SELECT and the loop over the values, so the
            // position of a value in a row array matches its column name.
            std::vector<std::string> columns = writableColumns(sql, database.engine(), table);
            const std::int64_t expected = counts[table].as_int64();
            writer.line(boost::json::object{
                {"table", table}, {"columns", boost::json::value_from(columns)}, {"rows", expected}});
            std::int64_t written = 0;
            soci::rowset<soci::row> rows =
                sql.prepare << "SELECT " + columnList(columns) + " FROM " + store::quotedName(table);
            for (const soci::row& row : rows) {
                boost::json::array values;
                values.reserve(columns.size());
                for (std::size_t column = 0; column < columns.size(); ++column) {
                    values.push_back(valueOf(row, column));
                    if (values.back().is_string()) collectStoredNames(values.back().as_string(), uploads);
                }
                writer.line(values);
                if (++written % kProgressRows == 0)
                    progress << "export: " << table << ": " << written << " of " << expected << " rows\n";
            }
            // The header line has already promised the expected number. Within one snapshot both
            // must agree, so a difference means the file would contradict itself.
            if (written != expected)
                throw BackupError("the snapshot of " + table + " changed while it was read");
            figures.rows += static_cast<std::uint64_t>(written);
            progress << "export: " << table << ": " << written << " rows\n";
        }
        // The transaction only read, so there is nothing to commit.
        snapshot.rollback();
    });
    return uploads;
}

}  // namespace

BackupFigures exportBackup(const config::Config& config, const std::filesystem::path& target, bool replace,
                           std::ostream& progress) {
    std::error_code error;
    // Checked before the database is opened, so a taken file name is refused without reading every
    // row first. The flag goes to finish as well.
    if (!replace && std::filesystem::exists(target, error))
        throw BackupError(target.string() + " exists already (give --force to replace it)");
    store::Database database(config.effectiveDatabase(), 1);
    media::UploadStore uploads(config.uploadsDir(), config.spoolDir());
    BackupWriter writer(target);
    BackupFigures figures;
    std::set<std::string> names = writeRows(database, writer, figures, progress);
    // Stored files never change once in place, so a file the snapshot names is whole whenever it is read.
    for (const auto& name : names) {
        auto stored = uploads.find(name);
        // A missing file does not stop the export. It is reported and not counted: with three
        // names and one file gone, the closing line says 2.
        if (!stored) {
            progress << "export: upload " << name << " is referred to but missing; left out\n";
            continue;
        }
        writer.file(name, stored->path);
        ++figures.files;
    }
    progress << "export: " << figures.files << " uploads\n";
    // Has to follow the last file, since it states how many were written.
    writer.line(boost::json::object{{"end", true}, {"files", figures.files}});
    // Taken after the closing line, so the reported size includes it.
    figures.bytes = writer.bytesWritten();
    writer.finish(replace);
    return figures;
}

}  // namespace kestrun::admin
