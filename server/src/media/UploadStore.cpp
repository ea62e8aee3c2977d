/*
 * Moves finished uploads from a spool folder into a store folder under names built from content
 * hash and type, and looks them up or removes them by those names. A caller fills the file from
 * `temporaryFile`, hashes it and hands it to `keep`, whose returned url later goes to `findUrl` or
 * `remove`. Lookups and the sweep of the store folder accept a name only if `storedName` does, so
 * other files there are neither found nor deleted. The store holds no index: the folders
 * themselves are the state, and file times decide what the two sweeps may take.
 */
#include "media/UploadStore.hpp"

#include <stdexcept>
#include <vector>

#include "media/MediaTypes.hpp"

namespace kestrun::media {
namespace {

constexpr std::size_t kHashLength = 64;

// Also true for empty text, so the caller has to check the length itself.
bool lowerHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

UploadStore::UploadStore(std::filesystem::path folder, std::filesystem::path spoolFolder,
                         std::uint64_t maxFileBytes)
    : folder_(std::move(folder)), spoolFolder_(std::move(spoolFolder)), maxFileBytes_(maxFileBytes) {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(spoolFolder_);
}

TempFile UploadStore::temporaryFile() const { return TempFile(spoolFolder_); }

std::size_t UploadStore::removeTemporaryFilesOlderThan(std::chrono::hours age) const {
    const auto cutoff = std::filesystem::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(spoolFolder_, error)) {
        std::error_code entryError;
        // A failed time query yields the smallest time, which would pass as very old; `entryError`
        // is therefore tested last, and such a file stays.
        if (!entry.is_regular_file(entryError) || entry.last_write_time(entryError) >= cutoff || entryError)
            continue;
        if (std::filesystem::remove(entry.path(), entryError)) ++removed;
    }
    return removed;
}

bool UploadStore::storedName(std::string_view name) {
    // The shortest name that passes has 66 characters: 64 hash digits, the dot and one character
    // of extension.
    if (name.size() < kHashLength + 2 || name[kHashLength] != '.') return false;
    std::string_view extension = name.substr(kHashLength + 1);
    return lowerHex(name.substr(0, kHashLength)) && servedTypeOf(extension).has_value();
}

std::string UploadStore::keep(TempFile& content, std::string_view sha256Hex, std::string_view type) const {
    std::string name = std::string(sha256Hex) + "." + extensionFor(type);
    // `extensionFor` answers only extensions that `servedTypeOf` knows, so a failure here means
    // the hash is wrong: upper-case digits or a length other than 64.
    if (!storedName(name)) throw std::logic_error("not a SHA-256 in hex: " + std::string(sha256Hex));
    std::filesystem::path target = folder_ / name;
    std::error_code error;
    // Same name, same bytes: the stored file stays, and the temporary copy goes with `content`. Its time
    // is renewed, so that the sweep of unreferenced files gives it the same grace as a new one.
    if (std::filesystem::is_regular_file(target, error)) {
        std::filesystem::last_write_time(target, std::filesystem::file_time_type::clock::now(), error);
        // If the time could not be renewed, control falls through to `moveTo`, which replaces the
        // stored file with the same bytes and so gives it a recent time.
        if (!error) return std::string(kUrlPrefix) + name;
    }
    content.moveTo(target);
    return std::string(kUrlPrefix) + name;
}

std::optional<StoredFile> UploadStore::find(std::string_view name) const {
    // This check comes before the path is built: hex digits, a dot and a known extension leave no
    // room for a separator or "..", so the path stays inside `folder_`.
    if (!storedName(name)) return std::nullopt;
    std::filesystem::path path = folder_ / std::string(name);
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // `storedName` has already found a served type for this extension, so the optional holds a
    // value.
    return StoredFile{path, size, *servedTypeOf(name.substr(kHashLength + 1))};
}

std::optional<StoredFile> UploadStore::findUrl(std::string_view url) const {
    if (!url.starts_with(kUrlPrefix)) return std::nullopt;
    return find(url.substr(kUrlPrefix.size()));
}

bool UploadStore::remove(std::string_view url) const {
    auto stored = findUrl(url);
    if (!stored) return false;
    std::error_code error;
    return std::filesystem::remove(stored->path, error);
}

std::size_t UploadStore::removeUnreferenced(std::chrono::milliseconds grace,
                                            const std::function<std::set<std::string>()>& referenced) const {
    using Clock = std::filesystem::file_time_type::clock;
    auto oldEnough = [grace](const std::filesystem::path& path) {
        std::error_code error;
        auto written = std::filesystem::last_write_time(path, error);
        // A file whose time cannot be read counts as too young and is kept.
        return !error && written < Clock::now() - grace;
    };
    std::vector<std::string> candidates;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::error_code entryError;
        std::string name = entry.path().filename().string();
        if (storedName(name) && entry.is_regular_file(entryError) && oldEnough(entry.path()))
            candidates.push_back(std::move(name));
    }
    // Without candidates the possibly costly `referenced` call is skipped.
    if (candidates.empty()) return 0;
    const std::set<std::string> kept = referenced();
    std::size_t removed = 0;
    for (const std::string& name : candidates) {
        if (kept.contains(name)) continue;
        std::filesystem::path path = folder_ / name;
        std::error_code removeError;
        if (oldEnough(path) && std::filesystem::remove(path, removeError)) ++removed;
    }
    return removed;
}

}  // namespace kestrun::media
