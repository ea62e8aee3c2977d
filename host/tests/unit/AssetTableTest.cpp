/*
 * Feeds a small in-memory set of brotli-compressed assets to AssetTable and compares what it
 * serves with the plain text. The fixture compresses a page and a script, adds four bytes that do
 * not decompress, and builds the table from these entries. The tests cover direct hits, the
 * fallback to the start page, refusals, and the content type chosen from a path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compressed.hpp"
#include "core/AssetTable.hpp"

using namespace kestrun::host;

namespace {

class AssetTableTest : public testing::Test {
  protected:
    std::string page_ = "<!doctype html><title>Kestrun</title><p>Größe</p>";
    std::string script_ = std::string(200000, 'x') + "console.log('ü')";
    std::vector<unsigned char> pageBytes_ = compressed(page_), scriptBytes_ = compressed(script_);
    const unsigned char broken_[4] = {1, 2, 3, 4};
    // The entries hold bare pointers into the vectors and the array above, so those members must
    // be declared first: members are built in declaration order, and table_ comes last.
    std::vector<EmbeddedAsset> entries_{{"/index.html", pageBytes_.data(), pageBytes_.size()},
                                        {"/assets/index-1.js", scriptBytes_.data(), scriptBytes_.size()},
                                        {"/assets/broken.css", broken_, sizeof broken_}};
    AssetTable table_{entries_};
};

}  // namespace

TEST_F(AssetTableTest, ServesFilesDecompressedWithTheirContentType) {
    auto script = table_.serve("/assets/index-1.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->body, script_);
    EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");

    for (const char* start : {"", "/", "/index.html"}) {
        auto page = table_.serve(start);
        ASSERT_TRUE(page) << start;
        EXPECT_EQ(page->body, page_);
        EXPECT_EQ(page->path, "/index.html");
        EXPECT_EQ(page->contentType, "text/html; charset=utf-8");
    }
}

TEST_F(AssetTableTest, ClientRoutesGetTheStartPageButMissingFilesDoNot) {
    // These routes have no file extension and get the page; the two missing paths below have one
    // and get nothing.
    for (const char* route : {"/login", "/invite/abc", "/app"}) {
        auto page = table_.serve(route);
        ASSERT_TRUE(page) << route;
        EXPECT_EQ(page->body, page_);
    }
    EXPECT_FALSE(table_.serve("/assets/missing.js"));
    EXPECT_FALSE(table_.serve("/favicon.ico"));
}

TEST_F(AssetTableTest, DamagedDataIsNotServed) { EXPECT_FALSE(table_.serve("/assets/broken.css")); }

TEST(ContentType, FollowsTheExtension) {
    // An upper-case extension counts like a lower-case one, and the dot in /dir.d/file belongs to
    // a folder, so that path has no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/a/b.CSS", "text/css; charset=utf-8"},
        {"/icons.svg", "image/svg+xml"},
        {"/x.woff2", "font/woff2"},
        {"/x.png", "image/png"},
        {"/data.json", "application/json"},
        {"/no-extension", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
    };
    for (auto [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}
