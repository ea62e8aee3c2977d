# Imports the messages that `node bench/search.mjs generate` wrote to WORK (messages.csv, attachments.csv)
# into a server's database in one go, for the benchmarks that need many of them. Sourced, not run:
#   import_messages_sqlite DB WORK [SQL]       SQL runs in the same transaction, after the import
#   import_messages_postgresql URL WORK [SQL]
# With KESTRUN_BENCH_SPELLINGS=none the messages are stored as having no other spellings, so that a benchmark
# that does not search need not wait while the server computes them.

# What the server records of each message's attachments when it stores the message.
kinds_sql="UPDATE messages SET attachment_kinds = trim(
    CASE WHEN EXISTS (SELECT 1 FROM message_attachments a WHERE a.message_id = messages.id
                      AND substr(a.mimetype, 1, 6) = 'image/') THEN 'image' ELSE '' END || ' ' ||
    CASE WHEN EXISTS (SELECT 1 FROM message_attachments a WHERE a.message_id = messages.id
                      AND substr(a.mimetype, 1, 6) <> 'image/') THEN 'file' ELSE '' END)
WHERE id IN (SELECT message_id FROM message_attachments);"

# An older server's database may lack the column of the other spellings; it is only named when set.
import_messages_sqlite() {
    local column="" value=""
    [[ "${KESTRUN_BENCH_SPELLINGS:-}" == none ]] && column=", search_folded" value=", ''"
    sqlite3 "$1" <<SQL
.timeout 60000
CREATE TEMP TABLE m_in (id, channel_id, user_id, username, content, created_at, sequence, reply_to_id);
CREATE TEMP TABLE a_in (message_id, position, url, filename, mimetype, size);
.import --csv $2/messages.csv m_in
.import --csv $2/attachments.csv a_in
BEGIN;
INSERT INTO messages (id, channel_id, user_id, username, content, created_at, sequence, reply_to_id$column)
    SELECT id, channel_id, user_id, username, content, created_at, CAST(sequence AS INTEGER), NULLIF(reply_to_id, '')$value
    FROM m_in;
INSERT INTO message_attachments (message_id, position, url, filename, mimetype, size)
    SELECT message_id, CAST(position AS INTEGER), url, filename, mimetype, CAST(size AS INTEGER) FROM a_in;
$kinds_sql
${3:-}
COMMIT;
ANALYZE;
SQL
}

import_messages_postgresql() {
    local before="" after=""
    if [[ "${KESTRUN_BENCH_SPELLINGS:-}" == none ]]; then
        before="ALTER TABLE messages ALTER COLUMN search_folded SET DEFAULT '';"
        after="ALTER TABLE messages ALTER COLUMN search_folded DROP DEFAULT;"
    fi
    psql -q "$1" -v ON_ERROR_STOP=1 <<SQL
$before
\copy messages (id, channel_id, user_id, username, content, created_at, sequence, reply_to_id) FROM '$2/messages.csv' CSV
$after
\copy message_attachments (message_id, position, url, filename, mimetype, size) FROM '$2/attachments.csv' CSV
$kinds_sql
${3:-}
VACUUM ANALYZE messages;
VACUUM ANALYZE message_attachments;
VACUUM ANALYZE reactions;
SQL
}
