/*
 * Holds the SQL for webhooks, reaction role bindings and the automatic moderation settings of a
 * server. Column lists shared by several queries stand next to the reader that takes their values
 * by position, so each pair has to change together. Reads go through the database's read call and
 * changes through its write call, with a set of bindings inserted in a single write.
 */
#include "store/AutomationRepository.hpp"

#include <sstream>

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {
namespace {

// Expects the six columns of kWebhookColumns first and in that order. Further columns may follow,
// as withTokenHash makes use of.
model::Webhook readWebhook(const RowReader& row) {
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
}

// The token hash is left out, so ordinary lookups never carry it; only withTokenHash selects it.
// The blank at the end separates the text from the WHERE that callers append.
const char* const kWebhookColumns =
    "SELECT id, server_id, channel_id, creator_id, name, created_at FROM webhooks ";

// Inner joins: a binding is returned only while both its channel and its role exist. The joined
// names and the colour are read fresh each time, so a renamed role shows its new name without any
// change to the binding.
const char* const kBindingColumns =
    "SELECT b.id, b.server_id, b.channel_id, b.message_id, b.emoji, b.role_id, b.creator_id, b.created_at, "
    "c.name, r.name, r.color FROM reaction_roles b JOIN channels c ON c.id = b.channel_id "
    "JOIN roles r ON r.id = b.role_id ";

// Positions 0 to 7 are the binding's own columns, 8 to 10 come from the joined channel and role.
model::ReactionRole readBinding(const RowReader& row) {
    model::ReactionRole binding;
    binding.id = row.text(0);
    binding.server_id = row.text(1);
    binding.channel_id = row.text(2);
    binding.message_id = row.text(3);
    binding.emoji = row.text(4);
    binding.role_id = row.text(5);
    binding.creator_id = row.text(6);
    binding.created_at = row.text(7);
    binding.channel_name = row.text(8);
    binding.role_name = row.text(9);
    // A role may have no colour; NULL becomes an empty string.
    binding.role_color = row.optionalText(10).value_or("");
    return binding;
}

// Takes the session instead of opening a write of its own, so that insertAll can put several rows
// into one transaction. The channel name, role name and colour in the binding are not stored, as
// they belong to the joined tables.
void insertBinding(soci::session& sql, const model::ReactionRole& binding) {
    sql << "INSERT INTO reaction_roles (id, server_id, channel_id, message_id, emoji, role_id, creator_id, "
           "created_at) VALUES (:id, :server, :channel, :message, :emoji, :role, :creator, :created)",
        soci::use(binding.id), soci::use(binding.server_id), soci::use(binding.channel_id),
        soci::use(binding.message_id), soci::use(binding.emoji), soci::use(binding.role_id),
        soci::use(binding.creator_id), soci::use(binding.created_at);
}

}  // namespace

std::vector<model::Webhook> WebhookRepository::ofChannel(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        // The id decides between webhooks created at the same time, which keeps the list in the
        // same order on every call.
        return selectAll<model::Webhook>(
            sql, std::string(kWebhookColumns) + "WHERE channel_id = :channel ORDER BY created_at, id",
            readWebhook, channelId);
    });
}

std::optional<model::Webhook> WebhookRepository::find(const std::string& webhookId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Webhook>(sql, std::string(kWebhookColumns) + "WHERE id = :id", readWebhook,
                                         webhookId);
    });
}

std::optional<std::pair<model::Webhook, std::string>> WebhookRepository::withTokenHash(
    const std::string& webhookId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<std::pair<model::Webhook, std::string>>(
            sql,
            "SELECT id, server_id, channel_id, creator_id, name, created_at, token_hash FROM webhooks "
            "WHERE id = :id",
            [](const RowReader& row) {
                // The hash is the seventh column, directly after the six that readWebhook takes.
                return std::pair{readWebhook(row), row.text(6)};
            },
            webhookId);
    });
}

void WebhookRepository::insert(const model::Webhook& webhook, const std::string& tokenHash) {
    database_.write([&](soci::session& sql) {
        sql << "INSERT INTO webhooks (id, server_id, channel_id, creator_id, name, token_hash, created_at) "
               "VALUES (:id, :server, :channel, :creator, :name, :hash, :created)",
            soci::use(webhook.id), soci::use(webhook.server_id), soci::use(webhook.channel_id),
            soci::use(webhook.creator_id), soci::use(webhook.name), soci::use(tokenHash),
            soci::use(webhook.created_at);
    });
}

// An unknown id matches no row, and the caller is not told; the same holds for remove.
void WebhookRepository::setTokenHash(const std::string& webhookId, const std::string& tokenHash) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE webhooks SET token_hash = :hash WHERE id = :id", soci::use(tokenHash),
            soci::use(webhookId);
    });
}

void WebhookRepository::remove(const std::string& webhookId) {
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM webhooks WHERE id = :id", soci::use(webhookId); });
}

std::vector<model::ReactionRole> ReactionRoleRepository::ofServer(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::ReactionRole>(
            sql, std::string(kBindingColumns) + "WHERE b.server_id = :server ORDER BY b.created_at, b.id",
            readBinding, serverId);
    });
}

std::optional<model::ReactionRole> ReactionRoleRepository::find(const std::string& serverId,
                                                                const std::string& bindingId) {
    return database_.read([&](soci::session& sql) {
        // The server is part of the condition, so the id of another server's binding finds
        // nothing.
        return selectOne<model::ReactionRole>(
            sql, std::string(kBindingColumns) + "WHERE b.server_id = :server AND b.id = :id", readBinding,
            serverId, bindingId);
    });
}

// At most one binding can match, because insertAll refuses a second one for the same message and
// emoji.
std::optional<model::ReactionRole> ReactionRoleRepository::forReaction(const std::string& messageId,
                                                                       const std::string& emoji) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::ReactionRole>(
            sql, std::string(kBindingColumns) + "WHERE b.message_id = :message AND b.emoji = :emoji",
            readBinding, messageId, emoji);
    });
}

// Goes through insertAll with a single element, so a duplicate is reported the same way in both.
bool ReactionRoleRepository::insert(const model::ReactionRole& binding) { return insertAll({binding}); }

// All rows share one write. If the third of three bindings repeats an emoji, its insert throws,
// the first two are rolled back with it and the answer is false. An empty list inserts nothing and
// answers true.
bool ReactionRoleRepository::insertAll(const std::vector<model::ReactionRole>& bindings) {
    try {
        database_.write([&](soci::session& sql) {
            for (const auto& binding : bindings) insertBinding(sql, binding);
        });
        return true;
    } catch (const soci::soci_error& error) {
        // Only a clash with a unique key becomes false; other database errors go on to the caller,
        // so false never hides a failed connection or statement.
        if (isUniqueViolation(error)) return false;
        throw;
    }
}

void ReactionRoleRepository::remove(const std::string& bindingId) {
    database_.write([&](soci::session& sql) {
        sql << "DELETE FROM reaction_roles WHERE id = :id", soci::use(bindingId);
    });
}

std::optional<model::AutoModSettings> AutoModRepository::find(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::AutoModSettings>(
            sql,
            "SELECT enabled, banned_words, spam_enabled, spam_threshold, spam_window_seconds "
            "FROM automod_settings WHERE server_id = :server",
            [](const RowReader& row) {
                model::AutoModSettings settings;
                settings.enabled = row.flag(0);
                std::istringstream words(row.text(1));
                // One word per line, the form save writes: "foo\nbar" gives two words, and an
                // empty text gives none because the first getline already fails.
                for (std::string word; std::getline(words, word);) settings.banned_words.push_back(word);
                settings.spam_enabled = row.flag(2);
                settings.spam_threshold = static_cast<int>(row.integer(3));
                settings.spam_window_seconds = static_cast<int>(row.integer(4));
                return settings;
            },
            serverId);
    });
}

// Writes the whole set of settings each time, so a caller who wants to change one value has to
// pass the others along as they are.
void AutoModRepository::save(const std::string& serverId, const model::AutoModSettings& settings) {
    std::string wordsText;
    // The line break goes in front of each word once the text is no longer empty: "foo" and "bar"
    // become "foo\nbar", with none at the end. A word must not contain a line break itself, or
    // find would return it as two.
    for (const auto& word : settings.banned_words) wordsText += (wordsText.empty() ? "" : "\n") + word;
    // The flags are bound as integers, 0 or 1, and find reads them back with flag.
    int enabled = settings.enabled, spamEnabled = settings.spam_enabled;
    database_.write([&](soci::session& sql) {
        // The first save for a server inserts its row and later ones overwrite it, so there is no
        // need to look beforehand whether one exists. In the update, "excluded" stands for the row
        // that could not be inserted, that is, the new values. The conflict clause depends on
        // server_id being unique in the table, and a new setting must be added to the columns, the
        // values and the update list alike.
        sql << "INSERT INTO automod_settings (server_id, enabled, banned_words, spam_enabled, "
               "spam_threshold, "
               "spam_window_seconds) VALUES (:server, :enabled, :words, :spam, :threshold, :window) "
               "ON CONFLICT (server_id) DO UPDATE SET enabled = excluded.enabled, banned_words = "
               "excluded.banned_words, spam_enabled = excluded.spam_enabled, spam_threshold = "
               "excluded.spam_threshold, spam_window_seconds = excluded.spam_window_seconds",
            soci::use(serverId), soci::use(enabled), soci::use(wordsText), soci::use(spamEnabled),
            soci::use(settings.spam_threshold), soci::use(settings.spam_window_seconds);
    });
}

}  // namespace kestrun::store
