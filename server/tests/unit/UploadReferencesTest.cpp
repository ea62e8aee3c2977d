/*
 * Checks that store::referencedUploadNames() collects the names of uploaded files from the rows of
 * a migrated database. One test, run once per engine, fills several tables with rows that each
 * name files of their own, reads the set of names, then removes some references and reads it
 * again. Since every file name is used in one place, a missing name points to the column that was
 * overlooked.
 */
#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "store/Migrations.hpp"
#include "store/UploadReferences.hpp"

using namespace kestrun;

namespace {

// Builds a name of the stored shape, 64 equal characters and an extension. The digit marks the
// place that names the file, so no digit may be used twice among the rows.
std::string stored(char digit, const std::string& extension = "png") {
    return std::string(64, digit) + "." + extension;
}

}  // namespace

class UploadReferences : public testing::TestWithParam<std::string> {};

// Every place a picture or file is named counts, whatever the column: each row below names its own file.
TEST_P(UploadReferences, FindsEveryStoredNameAnyRowNames) {
    TestDatabase test(GetParam());
    store::migrate(test.database());
    test.database().write([](soci::session& sql) {
        // This row comes first because later ones refer to u1, as they do to s1 and c1. It names
        // two files, so avatar and banner can be told apart below.
        sql << "INSERT INTO users (id, username, username_key, email, password_hash, avatar, banner, "
               "created_at) "
               "VALUES ('u1', 'Anna', 'anna', 'anna@example.org', 'h', '/uploads/" +
                   stored('1') + "', '/uploads/" + stored('2', "webp") + "', 'now')";
        sql << "INSERT INTO servers (id, name, invite_code, owner_id, icon, banner, created_at, updated_at) "
               "VALUES ('s1', 'Club', 'inv', 'u1', '/uploads/" +
                   stored('3') + "', '/uploads/" + stored('4', "gif") + "', 'now', 'now')";
        sql << "INSERT INTO channels (id, server_id, name, type) VALUES ('c1', 's1', 'allgemein', 'text')";
        // Here the name sits in the middle of a sentence, so it has to be found within the text
        // and not by comparing the whole column.
        sql << "INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence) "
               "VALUES ('m1', 'c1', 'u1', 'Anna', 'siehe /uploads/" +
                   stored('5', "pdf") + " und mehr', 'now', 1)";
        sql << "INSERT INTO server_emojis (id, server_id, name, url, created_at, sequence) "
               "VALUES ('e1', 's1', 'party', '/uploads/" +
                   stored('6') + "', 'now', 1)";
        sql << "INSERT INTO server_stickers (id, server_id, name, url, created_at, sequence) "
               "VALUES ('t1', 's1', 'winken', '/uploads/" +
                   stored('7') + "', 'now', 1)";
        sql << "INSERT INTO direct_messages (id, sender_id, receiver_id, username, content, attachment_url, "
               "attachment_filename, created_at, sequence) VALUES ('d1', 'u1', 'u1', 'Anna', ' ', "
               "'/uploads/" +
                   stored('8', "bin") + "', 'a.bin', 'now', 1)";
        // A sign-in session names no upload, even when its text looks like one.
        sql << "INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES ('/uploads/" +
                   stored('9') + "', 'u1', 0, 0)";
    });

    // The rows hold "/uploads/" plus the name, while the set holds the bare name.
    std::set<std::string> names = store::referencedUploadNames(test.database());

    for (const std::string& name : {stored('1'), stored('2', "webp"), stored('3'), stored('4', "gif"),
                                    stored('5', "pdf"), stored('6'), stored('7'), stored('8', "bin")})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_FALSE(names.contains(stored('9')));

    // Once the rows are gone, so are their names; the others stay.
    test.database().write([](soci::session& sql) {
        // File 8 was named by the direct message and file 1 by the avatar. File 2 is the banner of
        // the same user row, which shows that clearing one column does not drop the names in its
        // neighbours.
        sql << "DELETE FROM direct_messages";
        sql << "UPDATE users SET avatar = NULL";
    });
    names = store::referencedUploadNames(test.database());
    EXPECT_FALSE(names.contains(stored('8', "bin")));
    EXPECT_FALSE(names.contains(stored('1')));
    EXPECT_TRUE(names.contains(stored('2', "webp")));
}

INSTANTIATE_TEST_SUITE_P(Engines, UploadReferences, testing::ValuesIn(testEngines()));
