#include <gtest/gtest.h>

#include "domain/ChatService.hpp"

using namespace kestrun;

TEST(ChatRules, MentionedNames) {
    struct Case {
        std::string content;
        std::vector<std::string> names;
    };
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

TEST(ChatRules, AttachmentsMustBeOurUploads) {
    model::Attachment good{"/uploads/3f2a.png", "bild.png", "image/png", 1234, false};
    EXPECT_TRUE(domain::acceptableAttachment(good));
    for (const std::string url :
         {"https://fremd.example/x.png", "/uploads/../data/kestrun.db", "/uploads/", "javascript:alert(1)",
          "/api/auth/login", "/uploads/a b.png", "/uploads/a?x=1"}) {
        model::Attachment bad = good;
        bad.url = url;
        EXPECT_FALSE(domain::acceptableAttachment(bad)) << url;
    }
    model::Attachment unnamed = good;
    unnamed.filename = "";
    EXPECT_FALSE(domain::acceptableAttachment(unnamed));
    model::Attachment negative = good;
    negative.size = -1;
    EXPECT_FALSE(domain::acceptableAttachment(negative));
}
