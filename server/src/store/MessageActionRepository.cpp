/*
 * Applies what members do to existing messages: reactions, poll votes, closing polls, pins and
 * reports. Each method does its work inside a single database_.write call, so the reads it bases a
 * decision on sit next to the changes that follow. Toggling a reaction is decided by whether a
 * delete hit a row, while voting reads the current choice, asks the caller's function for the new
 * one and rewrites it. Closing and pinning are plain updates that pass over an unknown id in
 * silence.
 */
#include "store/MessageActionRepository.hpp"

#include <chrono>

#include "store/Database.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {

bool MessageActionRepository::toggleReaction(const std::string& messageId, const std::string& emoji,
                                             const std::string& userId) {
    try {
        return database_.write([&](soci::session& sql) {
            // Message, emoji and user together identify a reaction, so the same user's other
            // emojis on the message stay as they are. If the delete hits a row, this was the
            // second click and nothing is inserted.
            soci::statement removal =
                (sql.prepare << "DELETE FROM reactions WHERE message_id = :message AND emoji = :emoji AND "
                                "user_id = :user",
                 soci::use(messageId), soci::use(emoji), soci::use(userId));
            removal.execute(true);
            if (removal.get_affected_rows() > 0) return false;
            // Reactions are listed in the order they were given.
            long long sequence = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            sql << "INSERT INTO reactions (message_id, emoji, user_id, sequence) VALUES (:message, :emoji, "
                   ":user, :sequence)",
                soci::use(messageId), soci::use(emoji), soci::use(userId), soci::use(sequence);
            return true;
        });
    } catch (const soci::soci_error& error) {
        // Another click of the same user added it meanwhile: it is there, as this click wanted.
        if (isUniqueViolation(error)) return true;
        // Errors other than the duplicate are passed on unchanged.
        throw;
    }
}

void MessageActionRepository::vote(const std::string& pollId, const std::string& userId,
                                   const VoteDecision& decide) {
    database_.write([&](soci::session& sql) {
        // Touching the poll's row holds its lock (on PostgreSQL) until the votes are written.
        sql << "UPDATE polls SET closed = closed WHERE id = :poll", soci::use(pollId);
        // Read after the poll's row was touched, so that on PostgreSQL a vote that had to wait
        // sees the choice left by the one before it. The options come in the poll's display order.
        std::vector<std::string> held;
        soci::rowset<soci::row> rows =
            (sql.prepare << "SELECT v.option_id FROM poll_votes v JOIN poll_options o ON o.id = v.option_id "
                            "WHERE o.poll_id = :poll AND v.user_id = :user ORDER BY o.position",
             soci::use(pollId), soci::use(userId));
        for (const soci::row& row : rows) held.push_back(RowReader(row).text(0));
        // The caller's function runs in the middle of the write, so it should be quick. If it
        // throws, the delete below has not run yet.
        std::vector<std::string> wanted = decide(held);
        // The result replaces the old choice completely: with A held and B returned, A goes and B
        // is added, while an empty result withdraws the vote. Votes carry only an option id, so
        // the subquery limits the delete to this poll.
        sql << "DELETE FROM poll_votes WHERE user_id = :user AND option_id IN (SELECT id FROM poll_options "
               "WHERE poll_id = :poll)",
            soci::use(userId), soci::use(pollId);
        for (const auto& optionId : wanted) {
            sql << "INSERT INTO poll_votes (option_id, user_id) VALUES (:option, :user)", soci::use(optionId),
                soci::use(userId);
        }
    });
}

void MessageActionRepository::closePoll(const std::string& pollId) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE polls SET closed = 1 WHERE id = :poll", soci::use(pollId);
    });
}

std::vector<std::string> MessageActionRepository::closeEndedPolls(const std::string& now) {
    return database_.write([&](soci::session& sql) {
        std::vector<std::string> messageIds;
        // The ids must be collected before the update, because afterwards the polls are closed and
        // no longer match. Polls without an expiry are left out and stay open until closePoll.
        soci::rowset<soci::row> ended =
            (sql.prepare << "SELECT message_id FROM polls WHERE closed = 0 AND expires_at IS NOT NULL "
                            "AND expires_at <= :now",
             soci::use(now));
        for (const soci::row& row : ended) messageIds.push_back(RowReader(row).text(0));
        if (!messageIds.empty()) {
            sql << "UPDATE polls SET closed = 1 WHERE closed = 0 AND expires_at IS NOT NULL AND expires_at "
                   "<= :now",
                soci::use(now);
        }
        return messageIds;
    });
}

void MessageActionRepository::setPinned(const std::string& messageId, bool pinned) {
    database_.write([&](soci::session& sql) {
        int flag = pinned;
        sql << "UPDATE messages SET pinned = :pinned WHERE id = :id", soci::use(flag), soci::use(messageId);
    });
}

void MessageActionRepository::saveReport(const std::string& messageId, const std::string& reporterId,
                                         const std::string& reason, const std::string& now) {
    database_.write([&](soci::session& sql) {
        // A user has at most one report per message. On a repeat, `excluded` supplies the new
        // reason and time for the row already there.
        sql << "INSERT INTO message_reports (message_id, reporter_id, reason, created_at) "
               "VALUES (:message, :reporter, :reason, :created) ON CONFLICT (message_id, reporter_id) "
               "DO UPDATE SET reason = excluded.reason, created_at = excluded.created_at",
            soci::use(messageId), soci::use(reporterId), soci::use(reason), soci::use(now);
    });
}

}  // namespace kestrun::store
