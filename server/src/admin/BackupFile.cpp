/*
 * Writes and reads the backup's container: JSON records, one per line, with raw upload bytes in
 * between whose length the record before them states. The writer fills a temporary file, and only
 * finish gives it the target's name. The reader moves forward only and never looks ahead, so its
 * caller must ask for objects, rows and bytes in the order they were written.
 */
#include "admin/BackupFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cerrno>
#include <cstring>
#include <vector>

#include "domain/Crypto.hpp"

namespace kestrun::admin {
namespace {

constexpr std::size_t kChunk = 1 << 16;

std::string systemError() { return std::strerror(errno); }

BackupError damaged(const std::string& what) {
    return BackupError("the backup file is damaged or incomplete (" + what + ")");
}

}  // namespace

// target_ must stay declared before temporary_, whose initializer reads it. Both lie in one folder
// and so on one file system, as rename and link require.
BackupWriter::BackupWriter(std::filesystem::path target)
    : target_(std::move(target)),
      temporary_(target_.string() + ".part-" + domain::newSecretToken().substr(0, 12)) {
    // Password hashes and webhook secrets are in here: nobody but the owner may read it, from the first byte.
    int descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL also makes this fail when the temporary name is taken, so the 0600 mode applies to a
    // newly created file.
    if (descriptor < 0) throw BackupError("cannot create " + temporary_.string() + ": " + systemError());
    // On success the stream owns the descriptor, and fclose closes both.
    out_ = ::fdopen(descriptor, "wb");
    if (out_ == nullptr) {
        ::close(descriptor);
        throw BackupError("cannot write " + temporary_.string() + ": " + systemError());
    }
}

BackupWriter::~BackupWriter() {
    if (out_ != nullptr) std::fclose(out_);
    // Still false when finish threw, so a failed last step also removes the temporary file.
    if (!finished_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void BackupWriter::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
        throw BackupError("cannot write " + temporary_.string() + ": " + systemError());
    written_ += bytes.size();
}

void BackupWriter::line(const boost::json::value& record) {
    // Serializing escapes line breaks inside strings, so the newline written next is the only one
    // in the record.
    write(boost::json::serialize(record));
    write("\n");
}

void BackupWriter::file(const std::string& name, const std::filesystem::path& source) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) throw BackupError("cannot read " + source.string() + ": " + systemError());
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(source, error);
    if (error) {
        std::fclose(in);
        throw BackupError("cannot read " + source.string() + ": " + error.message());
    }
    line(boost::json::object{{"file", name}, {"size", size}});
    std::vector<char> buffer(kChunk);
    std::uint64_t copied = 0;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in)) {
        copied += got;
        // For a file that grew from 10 to 12 bytes, copied becomes 12 and the chunk is not
        // written. A file that shrank, or a read error, ends the loop early and fails the same
        // comparison below.
        if (copied > size) break;
        write({buffer.data(), got});
    }
    std::fclose(in);
    if (copied != size) throw BackupError("the upload " + name + " changed while it was copied");
    write("\n");
}

void BackupWriter::finish(bool replace) {
    // First the stream's buffer goes to the system, then the system's to the disk, both before the
    // target's name appears.
    if (std::fflush(out_) != 0 || ::fsync(::fileno(out_)) != 0)
        throw BackupError("cannot write " + temporary_.string() + ": " + systemError());
    std::fclose(out_);
    out_ = nullptr;
    // Without `replace`, link() puts the file in place only where nothing is yet, in one step.
    if (replace ? ::rename(temporary_.c_str(), target_.c_str()) != 0
                : ::link(temporary_.c_str(), target_.c_str()) != 0) {
        if (errno == EEXIST)
            throw BackupError(target_.string() + " exists already (give --force to replace it)");
        throw BackupError("cannot write " + target_.string() + ": " + systemError());
    }
    // After link() both names lead to the same file; rename() leaves only the target.
    if (!replace) ::unlink(temporary_.c_str());
    finished_ = true;
}

BackupReader::BackupReader(const std::filesystem::path& source) {
    in_ = std::fopen(source.c_str(), "rb");
    if (in_ == nullptr) throw BackupError("cannot read " + source.string() + ": " + systemError());
}

BackupReader::~BackupReader() {
    if (in_ != nullptr) std::fclose(in_);
}

std::string BackupReader::nextLine() {
    std::string text;
    // An int, so that EOF stays distinct from a byte of value 255.
    int ch = 0;
    while ((ch = std::fgetc(in_)) != EOF && ch != '\n') text += static_cast<char>(ch);
    // Every line the writer makes ends with a newline, so text cut off before one counts as
    // damage.
    if (ch == EOF) throw damaged("it ends early");
    return text;
}

boost::json::object BackupReader::object() {
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(nextLine(), error);
    if (error || !value.is_object()) throw damaged("a line is not a record");
    return std::move(value.as_object());
}

boost::json::array BackupReader::row() {
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(nextLine(), error);
    if (error || !value.is_array()) throw damaged("a line is not a row");
    return std::move(value.as_array());
}

void BackupReader::bytes(std::uint64_t size, const std::function<void(std::string_view)>& sink) {
    std::vector<char> buffer(kChunk);
    while (size > 0) {
        // Never asks for more than is left, so the next record stays in the stream: 100000 bytes
        // come as 65536 and 34464.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        std::size_t got = std::fread(buffer.data(), 1, want, in_);
        if (got == 0) throw damaged("it ends inside an upload");
        sink({buffer.data(), got});
        size -= got;
    }
    // If the stated size were too small, a byte of the upload would stand here instead of the
    // newline.
    if (std::fgetc(in_) != '\n') throw damaged("an upload has the wrong size");
}

}  // namespace kestrun::admin
