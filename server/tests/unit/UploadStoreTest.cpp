/*
 * Exercises the folder of uploads: which names count as stored, how a temporary file becomes a
 * kept one, how URLs are resolved, and how old temporary and unreferenced files are swept away. A
 * TempFile is filled by the test, handed to keep() with a hash and a type, and is then reachable
 * through the returned URL. The tests work on real files in a folder of their own and set
 * modification times back instead of waiting. One further test covers the texts for file sizes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "media/UploadLimit.hpp"
#include "media/UploadStore.hpp"

using kestrun::media::TempFile;
using kestrun::media::UploadStore;

namespace {

// 64 lower-case hex digits, the form storedName() demands. The tests hand it to keep() as a given
// value and do not compute it from the content.
const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The unnamed stream is closed at the end of its statement, so the content is on disk before
// anyone reads or keeps the file.
std::filesystem::path filled(const TempFile& file, const std::string& content) {
    std::ofstream(file.path(), std::ios::binary) << content;
    return file.path();
}

// Counts direct entries of either kind, files and folders, without descending.
std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

}  // namespace

TEST(UploadStore, StoredNamesFollowThePattern) {
    for (const std::string& good :
         std::vector<std::string>{kHash + ".png", kHash + ".bin", kHash + ".txt", kHash + ".mp4"}) {
        EXPECT_TRUE(UploadStore::storedName(good)) << good;
    }
    // Each name breaks one rule or more: no extension, an unlisted one, a capital one, something
    // behind it, 63 or 65 digits, or characters that are not lower-case hex. The one starting with
    // "../" is again 64 characters long before its extension, so checking the length alone would
    // let it through.
    for (const std::string& bad : std::vector<std::string>{
             kHash, kHash + ".", kHash + ".html", kHash + ".svg", kHash + ".PNG", kHash + ".png/",
             kHash.substr(1) + ".png", kHash + "0.png", "../" + kHash.substr(3) + ".png",
             std::string(64, 'G') + ".png", std::string(64, 'A') + ".png", "3f2a.png", ""}) {
        EXPECT_FALSE(UploadStore::storedName(bad)) << bad;
    }
}

TEST(UploadStore, KeepsContentOnceUnderItsName) {
    TempFolder folder;
    UploadStore store(folder.path() / "uploads", folder.path() / "spool");
    std::string url;
    {
        // The inner scope ends the TempFile's life before the folders are counted further down.
        TempFile first = store.temporaryFile();
        filled(first, "test");
        url = store.keep(first, kHash, "image/png");
    }
    EXPECT_EQ(url, "/uploads/" + kHash + ".png");
    {
        TempFile again = store.temporaryFile();
        std::filesystem::path path = filled(again, "test");
        // The second keep() finds the name taken and returns the same URL without consuming the
        // new file, which stays in the spool until its TempFile ends.
        EXPECT_EQ(store.keep(again, kHash, "image/png"), url);
        EXPECT_TRUE(std::filesystem::exists(path));  // the duplicate goes with its TempFile
    }
    EXPECT_EQ(entries(folder.path() / "spool"), 0u);
    EXPECT_EQ(entries(folder.path() / "uploads"), 1u);

    auto stored = store.findUrl(url);
    // Asserted because the next lines dereference the result.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size, 4u);
    EXPECT_EQ(stored->served_type, "image/png");
    EXPECT_EQ(stored->path, folder.path() / "uploads" / (kHash + ".png"));

    {
        TempFile other = store.temporaryFile();
        filled(other, "test");
        // An unknown type falls back to .bin. The name is made of hash and type together, so the
        // same content now exists twice, under two extensions.
        EXPECT_EQ(store.keep(other, kHash, "application/x-unbekannt"), "/uploads/" + kHash + ".bin");
    }
    EXPECT_EQ(store.find(kHash + ".bin")->served_type, "application/octet-stream");
}

TEST(UploadStore, FindsOnlyStoredFiles) {
    TempFolder folder;
    UploadStore store(folder.path() / "uploads", folder.path() / "spool");
    // Written past the store on purpose, so the lookups below meet files that do exist but must
    // not be found.
    std::ofstream(folder.path() / "uploads" / (kHash + ".html")) << "<script>";
    std::ofstream(folder.path() / "secret.txt") << "geheim";
    std::filesystem::create_directories(folder.path() / "uploads" / (kHash + ".gif"));
    // The reasons differ: the .png was never stored, .html is no permitted extension, "../" leaves
    // the folder, the .gif is a directory, two URLs do not start with /uploads/, and the last has
    // no name.
    for (const std::string& url :
         std::vector<std::string>{"/uploads/" + kHash + ".png", "/uploads/" + kHash + ".html",
                                  "/uploads/../secret.txt", "/uploads/" + kHash + ".gif", "/elsewhere/x.png",
                                  "https://fremd.example/uploads/" + kHash + ".png", "/uploads/"}) {
        EXPECT_FALSE(store.findUrl(url).has_value()) << url;
    }
}

TEST(UploadStore, TempFilesVanishUnlessKept) {
    TempFolder folder;
    std::filesystem::path path;
    {
        TempFile file(folder.path());
        path = filled(file, "x");
        // Moving hands over the duty to delete: the source is left with an empty path, so just one
        // of the two objects removes the file.
        TempFile moved(std::move(file));
        EXPECT_EQ(moved.path(), path);
        EXPECT_TRUE(file.path().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Both temporaries live until the end of the statement, so the second cannot reuse a name the
    // first has already given up.
    EXPECT_NE(TempFile(folder.path()).path(), TempFile(folder.path()).path());
}

TEST(UploadLimit, SizesReadForPeople) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Sizes are cut to one decimal, not rounded: 1048575 bytes are 1023.999 KiB and read "1023,9",
    // and 2726297 bytes are just under 2.6 MiB and read "2,5". A decimal of zero is dropped, and
    // the separator is the German comma.
    const std::vector<Case> cases = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 KiB"},
        {1536, "1,5 KiB"},
        {1024 * 1024 - 1, "1023,9 KiB"},
        {25 * 1024 * 1024, "25 MiB"},
        {2621440 + 104857, "2,5 MiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(kestrun::media::byteSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(kestrun::media::uploadTooLargeMessage(25 * 1024 * 1024),
              "Die Datei ist zu groß (höchstens 25 MiB).");
}

TEST(UploadStore, RemovesOnlyTemporaryFilesOlderThanTheAge) {
    TempFolder data;
    UploadStore store(data.path() / "uploads", data.path() / "spool");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::vector<TempFile> files;
    // The vector may move its elements as it grows; a moved TempFile keeps its path, so the files
    // stay in place.
    for (int i = 0; i < 3; ++i) filled(files.emplace_back(store.temporaryFile()), "part of an upload");
    // With an age of 24 hours, 30 is over it, 23 is just under, and the third file is new. The
    // folder made below is 30 hours old as well, so its kind alone spares it.
    std::filesystem::last_write_time(files[0].path(), now - std::chrono::hours(30));
    std::filesystem::last_write_time(files[1].path(), now - std::chrono::hours(23));
    std::filesystem::create_directory(data.path() / "spool" / "old-folder");
    std::filesystem::last_write_time(data.path() / "spool" / "old-folder", now - std::chrono::hours(30));

    EXPECT_EQ(store.removeTemporaryFilesOlderThan(std::chrono::hours(24)), 1U);

    EXPECT_FALSE(std::filesystem::exists(files[0].path()));
    EXPECT_TRUE(std::filesystem::exists(files[1].path()));
    EXPECT_TRUE(std::filesystem::exists(files[2].path()));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "spool" / "old-folder"));
    EXPECT_EQ(store.removeTemporaryFilesOlderThan(std::chrono::hours(24)), 0U);
}

TEST(UploadStore, RemovesOnlyOldFilesNothingRefersTo) {
    using namespace std::chrono_literals;
    TempFolder folder;
    UploadStore store(folder.path() / "uploads", folder.path() / "spool");
    const auto uploads = folder.path() / "uploads";
    const auto old = std::filesystem::file_time_type::clock::now() - 2h;
    // The time is set after writing, since writing would make the file new again.
    auto stored = [&](char digit, bool aged) {
        std::string name = std::string(64, digit) + ".png";
        std::ofstream(uploads / name) << digit;
        if (aged) std::filesystem::last_write_time(uploads / name, old);
        return name;
    };
    const std::string referencedOld = stored('1', true), unreferencedOld = stored('2', true),
                      unreferencedNew = stored('3', false);
    // Not a stored name: something an operator put there, never ours to remove.
    std::ofstream(uploads / "README") << "x";
    std::filesystem::last_write_time(uploads / "README", old);

    int asked = 0;
    // The callback supplies the names still in use. Counting its calls shows that it is asked once
    // for the whole sweep, not once per file.
    std::size_t removed = store.removeUnreferenced(1h, [&] {
        ++asked;
        return std::set<std::string>{referencedOld};
    });

    // Each surviving file fails one condition for removal: it is referenced, too new, or has no
    // stored name.
    EXPECT_EQ(removed, 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::filesystem::exists(uploads / referencedOld));
    EXPECT_FALSE(std::filesystem::exists(uploads / unreferencedOld));
    EXPECT_TRUE(std::filesystem::exists(uploads / unreferencedNew));
    EXPECT_TRUE(std::filesystem::exists(uploads / "README"));
}

TEST(UploadStore, AFileKeptAgainWhileTheSweepAsksGetsItsGraceAnew) {
    using namespace std::chrono_literals;
    TempFolder folder;
    UploadStore store(folder.path() / "uploads", folder.path() / "spool");
    std::string url;
    {
        TempFile first = store.temporaryFile();
        filled(first, "test");
        url = store.keep(first, kHash, "image/png");
    }
    const auto path = folder.path() / "uploads" / (kHash + ".png");
    // Two hours old against a grace of one hour, so the sweep takes the file up as a candidate.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - 2h);

    // The same bytes arrive again after the sweep listed the file, before it removes it.
    std::size_t removed = store.removeUnreferenced(1h, [&] {
        TempFile again = store.temporaryFile();
        filled(again, "test");
        EXPECT_EQ(store.keep(again, kHash, "image/png"), url);
        return std::set<std::string>{};
    });

    EXPECT_EQ(removed, 0u);
    EXPECT_TRUE(std::filesystem::exists(path));
    // And with nothing listed, nothing is asked of the database.
    EXPECT_EQ(store.removeUnreferenced(1h,
                                       [] {
                                           ADD_FAILURE() << "asked without a candidate";
                                           return std::set<std::string>{};
                                       }),
              0u);
}
