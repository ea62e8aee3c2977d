#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrun::admin {

// A backup is one file of lines and file contents:
//   {"format":"kestrun-backup","version":1,"migration":13,"tables":{"users":3,…},…}   the manifest
//   {"table":"users","columns":["id",…],"rows":3}   then one JSON array of values per row, per table
//   {"file":"<stored name>","size":1234}           then exactly that many bytes and a newline, per upload
//   {"end":true,"files":1}                         the last line: a file without it was cut short
inline constexpr std::string_view kBackupFormat = "kestrun-backup";
inline constexpr std::int64_t kBackupFormatVersion = 1;

// Why an export or import stopped, in words for the operator.
class BackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes a backup to a temporary file beside its target, readable by its owner only; `finish` puts it in
// place. A writer that never finishes leaves nothing behind.
class BackupWriter {
  public:
    explicit BackupWriter(std::filesystem::path target);
    ~BackupWriter();
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // One record or row as a line.
    void line(const boost::json::value& record);
    // The header of a stored file, then its bytes; refuses a file whose size changed meanwhile.
    void file(const std::string& name, const std::filesystem::path& source);
    std::uint64_t bytesWritten() const { return written_; }
    // Flushes to disk and moves the file to the target; without `replace` an existing target stays and the
    // export fails.
    void finish(bool replace);

  private:
    void write(std::string_view bytes);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* out_ = nullptr;
    std::uint64_t written_ = 0;
    bool finished_ = false;
};

// Reads a backup written by BackupWriter; every shortfall is a BackupError naming the damage.
class BackupReader {
  public:
    explicit BackupReader(const std::filesystem::path& source);
    ~BackupReader();
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    // The next line as a JSON object.
    boost::json::object object();
    // The next line as a JSON array: a row's values.
    boost::json::array row();
    // Hands the next `size` bytes to `sink` in pieces, then reads the newline after them.
    void bytes(std::uint64_t size, const std::function<void(std::string_view)>& sink);

  private:
    std::string nextLine();

    std::FILE* in_ = nullptr;
};

}  // namespace kestrun::admin
