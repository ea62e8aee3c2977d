/*
 * Checks the rules a chat message has to pass: which names it mentions, whether its attachment is
 * a stored upload, whether its text is a GIF address, and whether it may appear in a media-only
 * channel. The last rule builds on the others, accepting either a stored picture or a GIF address.
 * The attachment tests share a small upload store in a temporary folder, because acceptance
 * depends on files that exist there.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "domain/ChatService.hpp"

using namespace kestrun;

TEST(ChatRules, MentionedNames) {
    struct Case {
        std::string content;
        std::vector<std::string> names;
    };
    // Names come back in order and in the letter case typed. A closing full stop is left out while
    // inner ones stay, so "@Bernd." gives "Bernd" but "@j.k.rowling" remains whole. An @ inside a
    // word, as in a mail address, mentions nobody.
    const std::vector<Case> cases = {
        {"hallo @anna", {"anna"}},
        {"@anna und @Bernd.", {"anna", "Bernd"}},
        {"(@anna) @bernd, @carla!", {"anna", "bernd", "carla"}},
        {"mail an anna@example.org", {}},
        {"nur @ allein", {}},
        {"@j.k.rowling schreibt", {"j.k.rowling"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(domain::mentionedNames(c.content), c.names);
    }
}

namespace {

const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// An upload store holding one picture and one PDF.
class StoreWithFiles {
  public:
    // Files are stored under their hash plus an extension, and both share one hash here. That lets
    // the tests tell a wrong extension (.gif) from an unknown hash.
    StoreWithFiles() {
        std::ofstream(folder_.path() / "uploads" / (kHash + ".png")) << "test";
        std::ofstream(folder_.path() / "uploads" / (kHash + ".pdf")) << "test";
    }
    const media::UploadStore& store() const { return store_; }

  private:
    // Must stay above store_, whose initializer takes its paths from this folder. In the other
    // order the store would be built from a folder that does not exist yet.
    TempFolder folder_;
    media::UploadStore store_{folder_.path() / "uploads", folder_.path() / "spool"};
};

}  // namespace

TEST(ChatRules, AttachmentsMustBeOurUploads) {
    StoreWithFiles files;
    model::Attachment good{"/uploads/" + kHash + ".png", "bild.png", "image/png", 1234, false};
    EXPECT_TRUE(domain::acceptableAttachment(good, files.store()));
    // Every other field stays as in the accepted attachment, so the URL alone decides. The list
    // covers foreign hosts, path traversal, other routes, queries, a name that is too short, and
    // the right hash with an extension that was never stored.
    for (const std::string& url : std::vector<std::string>{
             "https://fremd.example/x.png", "/uploads/../data/kestrun.db", "/uploads/", "javascript:alert(1)",
             "/api/auth/login", "/uploads/a b.png", "/uploads/a?x=1", "/uploads/3f2a.png",
             "/uploads/" + kHash + ".gif", "/uploads/" + kHash + ".png?x=1", "/api/uploads/" + kHash + ".png",
             "/uploads/" + kHash + ".html"}) {
        model::Attachment bad = good;
        bad.url = url;
        EXPECT_FALSE(domain::acceptableAttachment(bad, files.store())) << url;
    }
    model::Attachment unnamed = good;
    unnamed.filename = "";
    EXPECT_FALSE(domain::acceptableAttachment(unnamed, files.store()));
    model::Attachment negative = good;
    negative.size = -1;
    EXPECT_FALSE(domain::acceptableAttachment(negative, files.store()));
}

TEST(ChatRules, GifAddresses) {
    struct Case {
        const char* content;
        bool gif;
    };
    // Known GIF hosts count whatever the path, but the host has to match as a whole: nottenor.com
    // and tenor.com.example.org do not. On other hosts the path must end in .gif, in any letter
    // case and with a query allowed. The address has to be the entire message apart from outer
    // blanks.
    const std::vector<Case> cases = {
        {"https://media.tenor.com/abc/tenor.gif", true},
        {"https://tenor.com/view/katze-123", true},
        {"https://media1.giphy.com/media/xyz/giphy.webp", true},
        {"  https://example.org/bilder/Tanz.GIF  ", true},
        {"http://example.org/a.gif?size=small", true},
        {"https://example.org/a.png", false},
        {"https://example.org/a.gif.html", false},
        {"https://nottenor.com/a", false},
        {"https://tenor.com.example.org/a", false},
        {"schau mal https://media.tenor.com/abc/tenor.gif", false},
        {"ftp://example.org/a.gif", false},
        {"javascript:alert('.gif')", false},
        {"a.gif", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(domain::isGifAddress(c.content), c.gif) << c.content;
}

TEST(ChatRules, MediaOnlyChannelsNeedAPictureVideoOrGif) {
    StoreWithFiles files;
    model::Attachment picture{"/uploads/" + kHash + ".png", "bild.png", "image/png", 4, false};
    model::Attachment document{"/uploads/" + kHash + ".pdf", "brief.pdf", "application/pdf", 4, false};
    // The sender claims image/png while the URL names the stored PDF. It is refused, so the
    // claimed type is not enough to pass as a picture.
    model::Attachment documentCalledPicture = document;
    documentCalledPicture.mimetype = "image/png";
    // The name has the right form, 64 hex digits and .png, but no such file was written. This
    // separates the check for existence from the check of the form.
    model::Attachment missing{"/uploads/" + std::string(64, 'a') + ".png", "weg.png", "image/png", 4, false};
    struct Case {
        const char* name;
        std::string content;
        std::optional<model::Attachment> attachment;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"picture", " ", picture, true},
        {"picture with text", "schön", picture, true},
        {"gif address", "https://media.tenor.com/abc/tenor.gif", std::nullopt, true},
        {"text alone", "nur Text", std::nullopt, false},
        {"document", " ", document, false},
        {"document said to be a picture", " ", documentCalledPicture, false},
        {"picture that is not stored", " ", missing, false},
        {"sticker", "[sticker:1:winken]", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(domain::carriesMedia(c.content, c.attachment, files.store()), c.accepted);
    }
}
