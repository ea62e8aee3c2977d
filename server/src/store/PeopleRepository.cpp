/*
 * Stores what users hold about one another and about themselves: friendships, blocks, notes,
 * settings, profile columns and pictures. Each method runs its SQL inside a callback given to
 * `database_.read` or `database_.write`, and the methods share no state but the tables. A
 * friendship is one row for two users, found from either side through a key built of both ids, so
 * adding, looking up and blocking have to build that key alike. Where a row or name may already be
 * taken, the unique constraint decides and the method answers false; other database errors go on
 * to the caller.
 */
#include "store/PeopleRepository.hpp"

#include <algorithm>
#include <stdexcept>

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {
namespace {

// Puts the smaller id first, so both directions give one key: ("b", "a") and ("a", "b") both
// become "a:b". The keys are stored, so another order or separator would no longer find the rows
// already written.
std::string pairKey(const std::string& a, const std::string& b) { return a < b ? a + ":" + b : b + ":" + a; }

// Reads by position: the order of the columns in `kFriendshipColumns` and of the fields in
// `model::FriendshipRow` must stay in step.
model::FriendshipRow readFriendship(const RowReader& row) {
    return {row.text(0), row.text(1), row.text(2), row.text(3)};
}

// Ends with a space, as the callers append their WHERE clause directly.
const char* const kFriendshipColumns = "SELECT id, requester_id, addressee_id, status FROM friendships ";

// The users columns a profile change may set.
const std::vector<std::string> kWritableColumns = {"username",
                                                   "status",
                                                   "bio",
                                                   "pronouns",
                                                   "accent_color",
                                                   "custom_status",
                                                   "custom_status_emoji",
                                                   "activity",
                                                   "activity_type",
                                                   "active_frame",
                                                   "active_banner_effect",
                                                   "active_profile_theme",
                                                   "active_name_effect",
                                                   "active_list_effect",
                                                   "active_speaking_ring"};

// The settings columns hold 0 or 1, which `hiddenUserIds` compares against in its SQL.
int flag(bool value) { return value ? 1 : 0; }

}  // namespace

// Compares the key exactly as given, so the caller must bring it in the form `updateUser` stores
// from `NameForms::key`.
std::optional<std::string> PeopleRepository::userIdByNameKey(const std::string& usernameKey) {
    return database_.read([&](soci::session& sql) {
        return selectOne<std::string>(
            sql, "SELECT id FROM users WHERE username_key = :key",
            [](const RowReader& row) { return row.text(0); }, usernameKey);
    });
}

// The CASE joins the user at the other end of each row, whichever side `userId` is on. Rows of
// every status come back, so the caller tells them apart by `status`. The same id is passed three
// times, once for each placeholder.
std::vector<model::Friendship> PeopleRepository::friendships(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Friendship>(
            sql,
            "SELECT f.id, u.id, u.username, u.avatar, f.status, f.requester_id FROM friendships f "
            "JOIN users u ON u.id = CASE WHEN f.requester_id = :me THEN f.addressee_id ELSE f.requester_id "
            "END "
            "WHERE f.requester_id = :requester OR f.addressee_id = :addressee ORDER BY u.username_key",
            [&](const RowReader& row) {
                // The last field tells whether `userId` sent the request: for a row from A to B it
                // is true in A's list and false in B's.
                return model::Friendship{row.text(0),         row.text(1), row.text(2),
                                         row.optionalText(3), row.text(4), row.text(5) == userId};
            },
            userId, userId, userId);
    });
}

std::optional<model::FriendshipRow> PeopleRepository::friendship(const std::string& id) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::FriendshipRow>(sql, std::string(kFriendshipColumns) + "WHERE id = :id",
                                               readFriendship, id);
    });
}

// The order of the two ids does not matter, as `pairKey` sorts them.
std::optional<model::FriendshipRow> PeopleRepository::friendshipBetween(const std::string& userId,
                                                                        const std::string& otherId) {
    std::string key = pairKey(userId, otherId);
    return database_.read([&](soci::session& sql) {
        return selectOne<model::FriendshipRow>(
            sql, std::string(kFriendshipColumns) + "WHERE pair_key = :pair", readFriendship, key);
    });
}

// Answers false when a unique constraint refuses the row. Leaving that to the database spares a
// lookup beforehand, between which and the insert another request could add the same pair.
bool PeopleRepository::insertFriendship(const model::FriendshipRow& friendship,
                                        const std::string& createdAt) {
    std::string key = pairKey(friendship.requester_id, friendship.addressee_id);
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO friendships (id, requester_id, addressee_id, pair_key, status, created_at) "
                   "VALUES (:id, :requester, :addressee, :pair, :status, :created)",
                soci::use(friendship.id), soci::use(friendship.requester_id),
                soci::use(friendship.addressee_id), soci::use(key), soci::use(friendship.status),
                soci::use(createdAt);
        });
        return true;
    } catch (const soci::soci_error& error) {
        // Only a duplicate is an expected outcome; a lost connection or a broken statement must
        // not pass for one.
        if (!isUniqueViolation(error)) throw;
        return false;
    }
}

// Sets the status whatever it was before and does not look at who accepts; the caller decides
// that. An unknown id changes nothing and is not reported.
void PeopleRepository::acceptFriendship(const std::string& id) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE friendships SET status = 'accepted' WHERE id = :id", soci::use(id);
    });
}

// Removes the row whatever its status, and its `pair_key` with it.
void PeopleRepository::deleteFriendship(const std::string& id) {
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM friendships WHERE id = :id", soci::use(id); });
}

// Lists one direction only, the users that `blockerId` has blocked. The join leaves out a blocked
// id that has no row in `users`.
std::vector<model::BlockedUser> PeopleRepository::blocks(const std::string& blockerId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::BlockedUser>(
            sql,
            "SELECT b.blocked_id, u.username FROM blocks b JOIN users u ON u.id = b.blocked_id "
            "WHERE b.blocker_id = :blocker ORDER BY u.username_key",
            [](const RowReader& row) {
                return model::BlockedUser{row.text(0), row.text(1)};
            },
            blockerId);
    });
}

// Blocking also ends the friendship between the two, whichever of them asked for it. Calling it
// again is harmless to the existing block.
void PeopleRepository::block(const std::string& blockerId, const std::string& blockedId,
                             const std::string& now) {
    std::string key = pairKey(blockerId, blockedId);
    database_.write([&](soci::session& sql) {
        int count = 0;
        sql << "SELECT COUNT(*) FROM blocks WHERE blocker_id = :blocker AND blocked_id = :blocked",
            soci::use(blockerId), soci::use(blockedId), soci::into(count);
        // A repeated block keeps the first row and its `created_at`.
        if (count == 0) {
            sql << "INSERT INTO blocks (blocker_id, blocked_id, created_at) VALUES (:blocker, :blocked, "
                   ":now)",
                soci::use(blockerId), soci::use(blockedId), soci::use(now);
        }
        // Stands outside the condition, so a friendship row is removed even when the block was
        // there before.
        sql << "DELETE FROM friendships WHERE pair_key = :pair", soci::use(key);
    });
}

// Lifts this direction only: a block the other user has set stays, and the friendship that `block`
// deleted does not come back.
void PeopleRepository::unblock(const std::string& blockerId, const std::string& blockedId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM blocks WHERE blocker_id = :blocker AND blocked_id = :blocked",
            soci::use(blockerId), soci::use(blockedId);
    });
}

// Answers for one direction; to learn whether either user blocks the other, ask again with the ids
// swapped.
bool PeopleRepository::blocks(const std::string& blockerId, const std::string& blockedId) {
    return database_.read([&](soci::session& sql) {
        int count = 0;
        sql << "SELECT COUNT(*) FROM blocks WHERE blocker_id = :blocker AND blocked_id = :blocked",
            soci::use(blockerId), soci::use(blockedId), soci::into(count);
        return count > 0;
    });
}

// `setNote` stores no empty note, so a cleared note and one never written both come back as no
// value.
std::optional<std::string> PeopleRepository::note(const std::string& writerId, const std::string& subjectId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<std::string>(
            sql, "SELECT note FROM user_notes WHERE writer_id = :writer AND subject_id = :subject",
            [](const RowReader& row) { return row.text(0); }, writerId, subjectId);
    });
}

// Replaces the note by deleting the old row and inserting the new one, which works the same
// whether or not there was one.
void PeopleRepository::setNote(const std::string& writerId, const std::string& subjectId,
                               const std::string& note, const std::string& now) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM user_notes WHERE writer_id = :writer AND subject_id = :subject",
            soci::use(writerId), soci::use(subjectId);
        // Leaves the callback after the delete has run: that is how an empty note clears the
        // stored one.
        if (note.empty()) return;
        sql << "INSERT INTO user_notes (writer_id, subject_id, note, updated_at) VALUES (:writer, :subject, "
               ":note, :now)",
            soci::use(writerId), soci::use(subjectId), soci::use(note), soci::use(now);
    });
}

// Reads by position, so the column list and the indexes below must change together.
model::UserSettings PeopleRepository::settings(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        auto stored = selectOne<model::UserSettings>(
            sql,
            "SELECT dm_privacy, show_online_status, read_receipts, notify_dm, notify_mention, notify_sound "
            "FROM user_settings WHERE user_id = :user",
            [](const RowReader& row) {
                model::UserSettings settings;
                std::string privacy = row.text(0);
                // Any text besides "friends" and "none" reads as Everyone. `changeSettings` writes
                // the same words, so a new choice has to be added in both places.
                settings.dm_privacy = privacy == "friends" ? model::DmPrivacy::Friends
                                      : privacy == "none"  ? model::DmPrivacy::Nobody
                                                           : model::DmPrivacy::Everyone;
                settings.show_online_status = row.flag(1);
                settings.read_receipts = row.flag(2);
                settings.notify_dm = row.flag(3);
                settings.notify_mention = row.flag(4);
                settings.notify_sound = row.flag(5);
                return settings;
            },
            userId);
        // The same defaults with which `changeSettings` fills the rest of a user's first row.
        return stored.value_or(model::UserSettings{});
    });
}

// Inserts a whole row, the defaults overlaid with the patch, but on conflict updates only the
// patched columns. With only `notify_dm` = false, `changed` is "notify_dm = excluded.notify_dm": a
// new user gets the defaults with that one off, while an existing row keeps its other five
// settings.
void PeopleRepository::changeSettings(const std::string& userId, const model::SettingsPatch& patch) {
    model::UserSettings row;  // a user without a row has the defaults
    std::string changed;
    // Adds one assignment to the update list, with a comma before all but the first; `excluded` is
    // the row the INSERT proposed. The column names are literals of this method, so no input
    // reaches the SQL text.
    auto take = [&changed](const char* column) {
        changed += std::string(changed.empty() ? "" : ", ") + column + " = excluded." + column;
    };
    // Tests whether a value was given, not whether it is true: a given false must be stored, while
    // an absent value leaves both the default in `row` and the update list alone.
    auto apply = [&take](const std::optional<bool>& value, bool& field, const char* column) {
        if (!value) return;
        field = *value;
        take(column);
    };
    if (patch.dm_privacy) {
        row.dm_privacy = *patch.dm_privacy;
        take("dm_privacy");
    }
    apply(patch.show_online_status, row.show_online_status, "show_online_status");
    apply(patch.read_receipts, row.read_receipts, "read_receipts");
    apply(patch.notify_dm, row.notify_dm, "notify_dm");
    apply(patch.notify_mention, row.notify_mention, "notify_mention");
    apply(patch.notify_sound, row.notify_sound, "notify_sound");
    // With nothing to assign, "DO UPDATE SET" would end the statement and be invalid SQL; an empty
    // patch also creates no row.
    if (changed.empty()) return;
    std::string privacy = row.dm_privacy == model::DmPrivacy::Friends  ? "friends"
                          : row.dm_privacy == model::DmPrivacy::Nobody ? "none"
                                                                       : "everyone";
    // `soci::use` refers to its argument until the statement runs, so the converted values need
    // named variables.
    int online = flag(row.show_online_status), receipts = flag(row.read_receipts), dm = flag(row.notify_dm),
        mention = flag(row.notify_mention), sound = flag(row.notify_sound);
    database_.write([&](soci::session& sql) {
        sql << "INSERT INTO user_settings (user_id, dm_privacy, show_online_status, read_receipts, "
               "notify_dm, notify_mention, notify_sound) VALUES (:user, :privacy, :online, :receipts, :dm, "
               ":mention, :sound) ON CONFLICT (user_id) DO UPDATE SET " +
                   changed,
            soci::use(userId), soci::use(privacy), soci::use(online), soci::use(receipts), soci::use(dm),
            soci::use(mention), soci::use(sound);
    });
}

// A user without a settings row is not among these, whatever default `settings` gives.
std::set<std::string> PeopleRepository::hiddenUserIds() {
    return database_.read([](soci::session& sql) {
        auto ids =
            selectAll<std::string>(sql, "SELECT user_id FROM user_settings WHERE show_online_status = 0",
                                   [](const RowReader& row) { return row.text(0); });
        return std::set<std::string>(ids.begin(), ids.end());
    });
}

// UNION drops duplicates, so a partner who both sent and received messages appears once. The order
// is not defined.
std::vector<std::string> PeopleRepository::conversationPartners(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<std::string>(
            sql,
            "SELECT receiver_id FROM direct_messages WHERE sender_id = :sent UNION "
            "SELECT sender_id FROM direct_messages WHERE receiver_id = :received",
            [](const RowReader& row) { return row.text(0); }, userId, userId);
    });
}

// Like `conversationPartners`, but leaves out a partner as soon as either of the two has blocked
// the other. The id is passed four times, once for each placeholder.
std::vector<std::string> PeopleRepository::unblockedConversationPartners(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<std::string>(
            sql,
            "SELECT partners.id FROM (SELECT receiver_id AS id FROM direct_messages WHERE sender_id = :sent "
            "UNION SELECT sender_id AS id FROM direct_messages WHERE receiver_id = :received) partners "
            "WHERE NOT EXISTS (SELECT 1 FROM blocks WHERE (blocker_id = :blocker AND blocked_id = "
            "partners.id) "
            "OR (blocker_id = partners.id AND blocked_id = :blocked))",
            [](const RowReader& row) { return row.text(0); }, userId, userId, userId, userId);
    });
}

// Changes only what is given. A rename needs both "username" in `columns` and `newName`, as the
// key and skeleton are not derived here from the name. Answers false when a unique constraint
// refuses a value.
bool PeopleRepository::updateUser(
    const std::string& userId, const std::vector<std::pair<std::string, std::optional<std::string>>>& columns,
    const std::optional<NameForms>& newName, const std::optional<std::optional<std::string>>& statusLineEnd) {
    // Column names cannot be bound as values and are pasted into the SQL, so each must be on the
    // list. All are checked before the first update, so a refused name leaves the user unchanged;
    // the `logic_error` is thrown outside the try block and reaches the caller.
    for (const auto& [column, value] : columns) {
        if (std::find(kWritableColumns.begin(), kWritableColumns.end(), column) == kWritableColumns.end())
            throw std::logic_error("not a writable user column: " + column);
    }
    try {
        database_.write([&](soci::session& sql) {
            // One statement for each column; a column without a value is set to NULL.
            for (const auto& [column, value] : columns) {
                sql << "UPDATE users SET " + column + " = :value WHERE id = :id", soci::use(value),
                    soci::use(userId);
            }
            if (newName) {
                sql << "UPDATE users SET username_key = :key, username_skeleton = :skeleton WHERE id = :id",
                    soci::use(newName->key), soci::use(newName->skeleton), soci::use(userId);
            }
            // The outer optional says whether to touch the end time, the inner one what to store:
            // no outer value keeps it, an outer value holding none sets NULL, so the line does not
            // expire, and a time sets that time.
            if (statusLineEnd) {
                sql << "UPDATE users SET custom_status_expires_at = :end WHERE id = :id",
                    soci::use(*statusLineEnd), soci::use(userId);
            }
        });
        return true;
    } catch (const soci::soci_error& error) {
        if (!isUniqueViolation(error)) throw;
        return false;
    }
}

// Stores the new path and answers the one it replaces, or no value when there was none.
std::optional<std::string> PeopleRepository::setPicture(const std::string& userId, bool banner,
                                                        const std::string& path) {
    // One of two literals, so joining it into the SQL is not open to input.
    const std::string column = banner ? "banner" : "avatar";
    return database_.write([&](soci::session& sql) {
        // Must run before the update, or it would read back the new path.
        auto old = selectOne<std::optional<std::string>>(
            sql, "SELECT " + column + " FROM users WHERE id = :id",
            [](const RowReader& row) { return row.optionalText(0); }, userId);
        sql << "UPDATE users SET " + column + " = :path WHERE id = :id", soci::use(path), soci::use(userId);
        // Folds two cases into one answer: the outer optional is empty when there is no such user,
        // the inner one when the user had no picture.
        return old ? *old : std::nullopt;
    });
}

// Clears the status lines whose end has come, the exact moment included, and answers whose they
// were. `now` must be written in the same form as the times `updateUser` stores, or the comparison
// means nothing.
std::vector<std::string> PeopleRepository::endStatusLines(const std::string& now) {
    return database_.write([&](soci::session& sql) {
        // The ids are read first, as the update empties the very column that tells which users are
        // due.
        auto ended = selectAll<std::string>(
            sql,
            "SELECT id FROM users WHERE custom_status_expires_at IS NOT NULL AND custom_status_expires_at <= "
            ":now",
            [](const RowReader& row) { return row.text(0); }, now);
        if (!ended.empty()) {
            // Repeats the condition of the query above with the same `now`; the two must stay
            // alike for the answer to match the rows cleared. Setting the end to NULL keeps a
            // later call from finding these users again.
            sql << "UPDATE users SET custom_status = NULL, custom_status_emoji = NULL, "
                   "custom_status_expires_at = NULL WHERE custom_status_expires_at IS NOT NULL AND "
                   "custom_status_expires_at <= :now",
                soci::use(now);
        }
        return ended;
    });
}

// Adds up the rows that refer to the path across the tables listed. Any new column that holds an
// upload's path has to be added here, or a file used only there would count as unused. The path
// must equal the stored text exactly.
bool PeopleRepository::uploadInUse(const std::string& path) {
    return database_.read([&](soci::session& sql) {
        int count = 0;
        // Each placeholder has a name of its own and its own bind, so a new column needs both a
        // letter here and a `soci::use` below. The sum counts rows, not uses: a user with the path
        // as both avatar and banner adds 1, which is enough, as only zero or more matters.
        sql << "SELECT (SELECT COUNT(*) FROM users WHERE avatar = :a OR banner = :b) + "
               "(SELECT COUNT(*) FROM servers WHERE icon = :c OR banner = :d) + "
               "(SELECT COUNT(*) FROM roles WHERE icon = :e) + "
               "(SELECT COUNT(*) FROM messages WHERE avatar = :f) + "
               "(SELECT COUNT(*) FROM message_attachments WHERE url = :g) + "
               "(SELECT COUNT(*) FROM direct_messages WHERE avatar = :h OR attachment_url = :i) + "
               "(SELECT COUNT(*) FROM forum_post_attachments WHERE url = :j) + "
               "(SELECT COUNT(*) FROM thread_message_attachments WHERE url = :k) + "
               "(SELECT COUNT(*) FROM server_emojis WHERE url = :l) + "
               "(SELECT COUNT(*) FROM server_stickers WHERE url = :m)",
            soci::use(path, "a"), soci::use(path, "b"), soci::use(path, "c"), soci::use(path, "d"),
            soci::use(path, "e"), soci::use(path, "f"), soci::use(path, "g"), soci::use(path, "h"),
            soci::use(path, "i"), soci::use(path, "j"), soci::use(path, "k"), soci::use(path, "l"),
            soci::use(path, "m"), soci::into(count);
        return count > 0;
    });
}

}  // namespace kestrun::store
