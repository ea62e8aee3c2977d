/*
 * Serves requests from a small web folder on disk and checks the body, type and caching headers,
 * the fallback to the start page and the paths that must get no answer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "api/StaticFiles.hpp"

using kestrun::api::StaticFiles;

// The secret file lies next to the web folder, not in it, so a path that climbs out would find
// something real.
class StaticFilesTest : public testing::Test {
  protected:
    StaticFilesTest() {
        std::filesystem::create_directories(root_.path() / "web/assets");
        std::ofstream(root_.path() / "web/index.html") << "<html>start</html>";
        std::ofstream(root_.path() / "web/assets/app-1a2b.js") << "console.log(1)";
        std::ofstream(root_.path() / "web/.env") << "SECRET=1";
        std::ofstream(root_.path() / "secret.txt") << "outside";
    }
    // Must stay declared before files_, which is built from its path.
    TempFolder root_;
    StaticFiles files_{root_.path() / "web"};
};

TEST_F(StaticFilesTest, ServesFilesWithTypeAndCaching) {
    auto script = files_.serve("/assets/app-1a2b.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->body, "console.log(1)");
    EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
    // Reads the first header, so the caching header has to stay in front.
    EXPECT_EQ(script->headers.front().second, "public, max-age=31536000, immutable");
}

TEST_F(StaticFilesTest, ClientRoutesGetTheStartPage) {
    // None of these routes names a file; the page is sent with no-cache.
    for (const char* route : {"/", "/app", "/login", "/invite/abc", "/reset-password"}) {
        auto page = files_.serve(route);
        ASSERT_TRUE(page) << route;
        EXPECT_EQ(page->body, "<html>start</html>");
        EXPECT_EQ(page->headers.front().second, "no-cache");
    }
}

TEST_F(StaticFilesTest, NeverLeavesTheRootOrShowsHiddenFiles) {
    // Covers plain, percent-encoded and backslash forms of "..". The missing script gets no answer
    // either: it must not fall back to the start page.
    for (const char* path : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                             "/..%2fsecret.txt", "/.env", "/assets/missing.js", "/a\\..\\secret.txt"}) {
        EXPECT_FALSE(files_.serve(path).has_value()) << path;
    }
}
