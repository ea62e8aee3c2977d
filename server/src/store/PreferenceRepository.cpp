/*
 * Reads and writes a user's rows for channel levels, muted servers and bookmarks, and derives the
 * list of direct conversations from the messages themselves. Each method works inside a callback
 * given to the database's read or write, and rows are copied into a vector there, because a SOCI
 * rowset fetches from the session while it is looped over. Setting a level or a mute replaces the
 * old row, while a bookmark keeps its first one. Records are filled by column position, so a
 * SELECT list and the reads below it have to change together.
 */
#include "store/PreferenceRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {

// Does not compare the end time with the clock: a level whose time is over is returned too, with
// `until_at` as stored, or empty for NULL. The order of the rows is left to the database.
std::vector<model::ChannelLevel> PreferenceRepository::channelLevels(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        std::vector<model::ChannelLevel> levels;
        soci::rowset<soci::row> rows =
            (sql.prepare << "SELECT channel_id, level, until_at FROM channel_mutes WHERE user_id = :user",
             soci::use(userId));
        for (const soci::row& row : rows) {
            RowReader reader(row);
            levels.push_back({reader.text(0), reader.text(1), reader.optionalText(2)});
        }
        return levels;
    });
}

void PreferenceRepository::setChannelLevel(const std::string& userId, const model::ChannelLevel& level) {
    database_.write([&](soci::session& sql) {
        // Deleting first makes this work with or without an earlier level, and an old end time
        // does not outlive the new level.
        sql << "DELETE FROM channel_mutes WHERE user_id = :user AND channel_id = :channel", soci::use(userId),
            soci::use(level.channel_id);
        sql << "INSERT INTO channel_mutes (user_id, channel_id, level, until_at) VALUES (:user, :channel, "
               ":level, "
               ":until)",
            soci::use(userId), soci::use(level.channel_id), soci::use(level.level), soci::use(level.until);
    });
}

void PreferenceRepository::clearChannelLevel(const std::string& userId, const std::string& channelId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM channel_mutes WHERE user_id = :user AND channel_id = :channel", soci::use(userId),
            soci::use(channelId);
    });
}

std::vector<std::string> PreferenceRepository::mutedServers(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        std::vector<std::string> servers;
        soci::rowset<soci::row> rows =
            (sql.prepare << "SELECT server_id FROM server_mutes WHERE user_id = :user ORDER BY server_id",
             soci::use(userId));
        for (const soci::row& row : rows) servers.push_back(RowReader(row).text(0));
        return servers;
    });
}

// Muting a server twice leaves one row, since the earlier one is deleted before the insert.
void PreferenceRepository::muteServer(const std::string& userId, const std::string& serverId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM server_mutes WHERE user_id = :user AND server_id = :server", soci::use(userId),
            soci::use(serverId);
        sql << "INSERT INTO server_mutes (user_id, server_id) VALUES (:user, :server)", soci::use(userId),
            soci::use(serverId);
    });
}

void PreferenceRepository::unmuteServer(const std::string& userId, const std::string& serverId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM server_mutes WHERE user_id = :user AND server_id = :server", soci::use(userId),
            soci::use(serverId);
    });
}

// The inner joins leave out a bookmark whose message or channel row is gone. Sorting goes by the
// time of bookmarking, which is not selected; column 8 is the time of the message.
std::vector<model::Bookmark> PreferenceRepository::bookmarks(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        std::vector<model::Bookmark> list;
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT b.id, b.message_id, c.server_id, c.id, c.name, m.username, m.avatar, m.content, "
                    "m.created_at, b.note FROM bookmarks b JOIN messages m ON m.id = b.message_id "
                    "JOIN channels c ON c.id = m.channel_id WHERE b.user_id = :user "
                    "ORDER BY b.created_at DESC",
             soci::use(userId));
        for (const soci::row& row : rows) {
            RowReader r(row);
            list.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5),
                            r.optionalText(6), r.text(7), r.text(8), r.optionalText(9)});
        }
        return list;
    });
}

void PreferenceRepository::addBookmark(const std::string& userId, const std::string& messageId,
                                       const std::string& bookmarkId, const std::string& now) {
    database_.write([&](soci::session& sql) {
        // On a conflict the first row keeps its id and time, so the bookmark holds its place in
        // the list and `bookmarkId` goes unused.
        sql << "INSERT INTO bookmarks (id, user_id, message_id, created_at) VALUES (:id, :user, :message, "
               ":created) "
               "ON CONFLICT (user_id, message_id) DO NOTHING",
            soci::use(bookmarkId), soci::use(userId), soci::use(messageId), soci::use(now);
    });
}

bool PreferenceRepository::removeBookmark(const std::string& userId, const std::string& messageId) {
    return database_.write([&](soci::session& sql) {
        // A named statement is needed here, as the count of deleted rows is read from it after it
        // has run.
        soci::statement removal =
            (sql.prepare << "DELETE FROM bookmarks WHERE user_id = :user AND message_id = "
                            ":message",
             soci::use(userId), soci::use(messageId));
        removal.execute(true);
        return removal.get_affected_rows() > 0;
    });
}

// The inner SELECT names the other side of each message, sent or received, and the grouping keeps
// the highest sequence per partner. With 5 sent to B, 9 received from B and 7 sent to C, the
// groups are B 9 and C 7, so B is listed first with message 9. The user's id is bound twice, once
// for each half of the union. A partner without a users row drops out.
std::vector<model::RecentConversation> PreferenceRepository::recentConversations(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        std::vector<model::RecentConversation> list;
        // The newest message of every conversation the user has, found through the highest sequence per
        // partner.
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT p.other_id, u.username, u.avatar, d.content, d.created_at, d.sender_id, "
                    "d.attachment_url FROM (SELECT other_id, MAX(sequence) AS last_sequence FROM ("
                    "SELECT receiver_id AS other_id, sequence FROM direct_messages WHERE sender_id = :sent "
                    "UNION ALL SELECT sender_id AS other_id, sequence FROM direct_messages "
                    "WHERE receiver_id = :received) t GROUP BY other_id) p "
                    "JOIN direct_messages d ON d.sequence = p.last_sequence AND "
                    "(d.sender_id = p.other_id OR d.receiver_id = p.other_id) "
                    "JOIN users u ON u.id = p.other_id ORDER BY p.last_sequence DESC",
             soci::use(userId), soci::use(userId));
        for (const soci::row& row : rows) {
            RowReader r(row);
            // An attachment-only message has a single blank as its text; the list shows it as empty.
            std::string content = r.text(3);
            // Column 6, the attachment, is read just for this test; a single blank without an
            // attachment stays as it is.
            if (content == " " && !r.isNull(6)) content.clear();
            list.push_back({r.text(0), r.text(1), r.optionalText(2), content, r.text(4), r.text(5)});
        }
        return list;
    });
}

}  // namespace kestrun::store
