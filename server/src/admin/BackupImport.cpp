/*
 * Restores a backup in a fixed order: the manifest is read and checked, the database is migrated
 * to the backup's version, and the records that follow are streamed into one write transaction.
 * Restore reads the header records and passes a table's rows to a TableInsert, while uploads go
 * through a temporary file into the upload folder. Row and file counts are held against what was
 * announced, so a gap stops the import. Files lie outside the transaction's reach, so Restore
 * lists those it placed and removes them unless keepUploads was called.
 */
#include "admin/BackupImport.hpp"

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "admin/BackupFile.hpp"
#include "admin/BackupTables.hpp"
#include "domain/Crypto.hpp"
#include "media/UploadStore.hpp"
#include "store/Catalogue.hpp"
#include "store/Database.hpp"
#include "store/Migrations.hpp"

namespace kestrun::admin {
namespace {

BackupError damaged(const std::string& what) {
    return BackupError("the backup file is damaged or incomplete (" + what + ")");
}

const boost::json::value& field(const boost::json::object& record, const char* name) {
    const boost::json::value* value = record.if_contains(name);
    if (value == nullptr) throw damaged(std::string("\"") + name + "\" is missing");
    return *value;
}

// The JSON parser stores an integer as int64 where it fits and as uint64 above
// 9223372036854775807, so a larger count is refused here along with negatives, fractions and
// texts.
std::int64_t number(const boost::json::object& record, const char* name) {
    const boost::json::value& value = field(record, name);
    if (!value.is_int64() || value.as_int64() < 0) throw damaged(std::string("\"") + name + "\" is no count");
    return value.as_int64();
}

std::string text(const boost::json::object& record, const char* name) {
    const boost::json::value& value = field(record, name);
    if (!value.is_string()) throw damaged(std::string("\"") + name + "\" is no text");
    return std::string(value.as_string());
}

struct Manifest {
    int migration = 0;
    std::map<std::string, std::int64_t> rows;  // by table
};

Manifest readManifest(BackupReader& reader) {
    boost::json::object record;
    try {
        record = reader.object();
    } catch (const BackupError&) {
        throw BackupError("this is not a backup of kestrun-server");
    }
    const boost::json::value* format = record.if_contains("format");
    if (format == nullptr || !format->is_string() || format->as_string() != kBackupFormat)
        throw BackupError("this is not a backup of kestrun-server");
    // Checked before the remaining fields are read, since another format version may lay them out
    // differently.
    if (number(record, "version") != kBackupFormatVersion)
        throw BackupError(
            "the backup has a format this program does not read; import it with a newer kestrun-server");
    Manifest manifest;
    manifest.migration = static_cast<int>(number(record, "migration"));
    const boost::json::value& tables = field(record, "tables");
    if (!tables.is_object()) throw damaged("\"tables\" is no list");
    const auto& known = backedUpTables();
    for (const auto& [table, rows] : tables.as_object()) {
        std::string name(table);
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw BackupError("the backup holds a table this program does not know: " + name);
        if (!rows.is_int64() || rows.as_int64() < 0)
            throw damaged("the row count of " + name + " is no count");
        manifest.rows[name] = rows.as_int64();
    }
    return manifest;
}

// Copies the embedded migrations up to and including `version`: with 1 to 15 embedded and a backup
// at 13, it returns 1 to 13. The rows then meet the schema they were exported from.
std::vector<store::Migration> migrationsUpTo(int version) {
    std::vector<store::Migration> migrations;
    for (const auto& migration : store::embeddedMigrations())
        if (migration.version <= version) migrations.push_back(migration);
    return migrations;
}

// Inserts rows into one table through one statement whose values are bound as text: each engine converts a
// text to the column's type, so a backup of one engine goes into the other.
class TableInsert {
  public:
    // The statement is bound once, to the elements of texts_ and flags_, and insert refills those
    // for each row. Both vectors get their full size up front, because soci::use keeps references
    // to the elements and a reallocation would leave them dangling. For the columns id and name
    // the values part reads ":v0, :v1".
    TableInsert(soci::session& sql, const std::string& table, const std::vector<std::string>& columns)
        : texts_(columns.size()), flags_(columns.size()), statement_(sql) {
        std::string names;
        std::string places;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += (i == 0 ? "" : ", ") + store::quotedName(columns[i]);
            places += (i == 0 ? ":v" : ", :v") + std::to_string(i);
            statement_.exchange(soci::use(texts_[i], flags_[i]));
        }
        statement_.alloc();
        statement_.prepare("INSERT INTO " + store::quotedName(table) + " (" + names + ") VALUES (" + places +
                           ")");
        statement_.define_and_bind();
    }

    void insert(const boost::json::array& values) {
        // Checked before binding, so a long row cannot index past the vectors and a short one
        // cannot go in with values left over from the row before.
        if (values.size() != texts_.size()) throw damaged("a row has the wrong number of values");
        for (std::size_t i = 0; i < values.size(); ++i) bind(i, values[i]);
        statement_.execute(true);
    }

  private:
    void bind(std::size_t i, const boost::json::value& value) {
        // Reset for each row, since a null in the previous row would otherwise still mark this
        // column as null.
        flags_[i] = soci::i_ok;
        if (value.is_null()) {
            flags_[i] = soci::i_null;
        } else if (value.is_string()) {
            texts_[i] = value.as_string();
        } else if (value.is_int64()) {
            texts_[i] = std::to_string(value.as_int64());
        } else if (value.is_uint64()) {
            texts_[i] = std::to_string(value.as_uint64());
        } else if (value.is_double()) {
            // std::to_string would cut a double to six decimals, 0.1234567 to 0.123457; the JSON
            // serializer writes enough digits to read the same value back.
            texts_[i] = boost::json::serialize(value);
        } else {
            throw damaged("a row holds a value of no column type");
        }
    }

    std::vector<std::string> texts_;
    std::vector<soci::indicator> flags_;
    soci::statement statement_;
};

// Reads the rows and uploads of the backup into the open transaction and the upload folder.
class Restore {
  public:
    Restore(soci::session& sql, store::Engine engine, const Manifest& manifest, const config::Config& config,
            BackupFigures& figures, std::ostream& progress)
        : sql_(sql),
          engine_(engine),
          manifest_(manifest),
          uploads_(config.uploadsDir(), config.spoolDir()),
          uploadFolder_(config.uploadsDir()),
          figures_(figures),
          progress_(progress) {}

    // Removes the uploads it placed, unless the restore was done.
    ~Restore() {
        if (done_) return;
        std::error_code ignored;
        for (const auto& placed : placed_) std::filesystem::remove(placed, ignored);
    }

    void run(BackupReader& reader) {
        clearSeededRows();
        // table and upload consume the rows or bytes behind their header, so each turn starts at a
        // header again. Only an "end" record leaves the loop without an exception; a file cut
        // short runs into the reader's error.
        for (;;) {
            boost::json::object record = reader.object();
            if (record.contains("table")) {
                table(reader, record);
            } else if (record.contains("file")) {
                upload(reader, record);
            } else if (record.contains("end")) {
                finish(record);
                return;
            } else {
                throw damaged("a line of unknown kind");
            }
        }
    }

    // To be called once the transaction is committed; earlier, a failing commit would leave files
    // behind that no row names.
    void keepUploads() { done_ = true; }

  private:
    // Migrations put in rows of their own (the shop's catalogue); the backup's rows stand in for them.
    void clearSeededRows() {
        // Walking the list backwards clears children before their parents, so foreign keys hold. A
        // table created by a migration newer than the backup does not exist yet and is skipped.
        const auto& tables = backedUpTables();
        std::vector<std::string> present = store::tablesInDatabase(sql_, engine_);
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            if (std::find(present.begin(), present.end(), *table) != present.end())
                sql_ << "DELETE FROM " + store::quotedName(*table);
    }

    void table(BackupReader& reader, const boost::json::object& record) {
        std::string table = text(record, "table");
        // `second` is false when the name was in seen_ already, so a repeated table is refused
        // before its rows could go in twice.
        auto expected = manifest_.rows.find(table);
        if (expected == manifest_.rows.end() || !seen_.insert(table).second)
            throw damaged("the table " + table + " is not announced or comes twice");
        const std::int64_t rows = number(record, "rows");
        if (rows != expected->second)
            throw damaged("the row count of " + table + " differs from the manifest");
        const boost::json::value& listed = field(record, "columns");
        if (!listed.is_array()) throw damaged("the columns of " + table + " are no list");
        // The listed names become part of the INSERT text, so each must match a column the
        // database has at the backup's version. A column the backup does not list is left to its
        // default.
        std::vector<std::string> own = writableColumns(sql_, engine_, table);
        std::vector<std::string> columns;
        for (const auto& column : listed.as_array()) {
            if (!column.is_string()) throw damaged("a column of " + table + " is no name");
            std::string name(column.as_string());
            if (std::find(own.begin(), own.end(), name) == own.end())
                throw BackupError("the table " + table + " of this database has no column " + name);
            columns.push_back(name);
        }
        TableInsert insert(sql_, table, columns);
        for (std::int64_t row = 1; row <= rows; ++row) {
            insert.insert(reader.row());
            if (row % kProgressRows == 0)
                progress_ << "import: " << table << ": " << row << " of " << rows << " rows\n";
        }
        figures_.rows += static_cast<std::uint64_t>(rows);
        progress_ << "import: " << table << ": " << rows << " rows\n";
    }

    // An upload goes in under its content's SHA-256, checked against its name.
    void upload(BackupReader& reader, const boost::json::object& record) {
        std::string name = text(record, "file");
        if (!media::UploadStore::storedName(name)) throw damaged("an upload has no stored name");
        const std::int64_t size = number(record, "size");
        media::TempFile temporary = uploads_.temporaryFile();
        std::FILE* out = std::fopen(temporary.path().c_str(), "wb");
        if (out == nullptr) throw BackupError("cannot write " + temporary.path().string());
        domain::Sha256 hash;
        bool written = true;
        try {
            reader.bytes(static_cast<std::uint64_t>(size), [&](std::string_view bytes) {
                hash.update(bytes);
                written = written && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            });
        } catch (...) {
            std::fclose(out);
            throw;
        }
        // fclose stands first so that it runs even after a failed write. Its own result counts
        // too, because buffered bytes may fail to reach the disk only at that point.
        written = std::fclose(out) == 0 && written;
        if (!written) throw BackupError("cannot write " + temporary.path().string());
        // The part before the first dot is the expected digest; a name without a dot is compared
        // whole, as find then returns npos.
        if (hash.hexDigest() != name.substr(0, name.find('.')))
            throw damaged("the upload " + name + " is damaged");
        std::filesystem::path target = uploadFolder_ / name;
        std::error_code error;
        // A file already there under this name is left alone and stays out of placed_, so a failed
        // import does not delete it. The upload is counted either way, because finish compares the
        // number of file records.
        if (!std::filesystem::exists(target, error)) {
            temporary.moveTo(target);
            placed_.push_back(target);
        }
        ++figures_.files;
    }

    void finish(const boost::json::object& record) {
        // seen_ holds announced tables without repeats, so equal sizes mean that none is missing:
        // 3 announced and 2 seen is refused.
        if (seen_.size() != manifest_.rows.size()) throw damaged("tables of the manifest are missing");
        if (number(record, "files") != static_cast<std::int64_t>(figures_.files))
            throw damaged("uploads are missing");
        progress_ << "import: " << figures_.files << " uploads\n";
    }

    soci::session& sql_;
    store::Engine engine_;
    const Manifest& manifest_;
    media::UploadStore uploads_;
    std::filesystem::path uploadFolder_;
    BackupFigures& figures_;
    std::ostream& progress_;
    std::set<std::string> seen_;
    std::vector<std::filesystem::path> placed_;
    bool done_ = false;
};

}  // namespace

BackupFigures importBackup(const config::Config& config, const std::filesystem::path& source,
                           std::ostream& progress) {
    BackupReader reader(source);
    Manifest manifest = readManifest(reader);
    if (manifest.migration > newestMigration())
        throw BackupError("the backup comes from a newer kestrun-server (database version " +
                          std::to_string(manifest.migration) + ", this program knows up to " +
                          std::to_string(newestMigration()) + "); import it with that version or newer");
    std::filesystem::create_directories(config.data_dir);
    store::Database database(config.effectiveDatabase(), 1);
    const int current = appliedMigration(database);
    // Migrations go forward, so a database at 14 cannot take a backup at 13, while an empty one
    // counts as 0 and is brought up.
    if (current > manifest.migration)
        throw BackupError("the target database is at version " + std::to_string(current) +
                          ", newer than the backup's " + std::to_string(manifest.migration) +
                          "; import into a new, empty database");
    store::migrate(database, migrationsUpTo(manifest.migration));
    // Counted after the migration, as a fresh database has no users table before it, and ahead of
    // Restore, which deletes the rows of the backed-up tables.
    long long accounts = database.read([](soci::session& sql) {
        long long count = 0;
        sql << "SELECT COUNT(*) FROM users", soci::into(count);
        return count;
    });
    if (accounts > 0)
        throw BackupError("the target database has accounts already; import only into a new, empty database");

    BackupFigures figures;
    // Declared outside the write so that it outlives the transaction: when the commit fails, the
    // exception unwinds through here and the destructor removes the placed uploads.
    std::optional<Restore> restore;
    database.write([&](soci::session& sql) {
        restore.emplace(sql, database.engine(), manifest, config, figures, progress);
        restore->run(reader);
    });
    restore->keepUploads();
    if (int later = store::migrate(database); later > 0)
        progress << "import: " << later << " newer migrations applied\n";
    std::error_code error;
    // The import is done by now, so the size lookup reports through an error code and does not
    // throw.
    figures.bytes = std::filesystem::file_size(source, error);
    return figures;
}

}  // namespace kestrun::admin
