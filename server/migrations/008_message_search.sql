-- Full-text search over channel messages, kept current with every send, edit and delete in the same
-- transaction. Both engines see the same words: runs of letters and decimal digits, lower-cased, nothing
-- stemmed and no stop words, so a search answers alike on either.
-- Which kinds of attachment a message carries ("image", "file" or both, space-separated), so a search for
-- messages with an image needs no look at the attachments of every match.
ALTER TABLE messages ADD COLUMN attachment_kinds TEXT NOT NULL DEFAULT '';
UPDATE messages SET attachment_kinds = trim(
    CASE WHEN EXISTS (SELECT 1 FROM message_attachments a WHERE a.message_id = messages.id
                      AND substr(a.mimetype, 1, 6) = 'image/') THEN 'image' ELSE '' END || ' ' ||
    CASE WHEN EXISTS (SELECT 1 FROM message_attachments a WHERE a.message_id = messages.id
                      AND substr(a.mimetype, 1, 6) <> 'image/') THEN 'file' ELSE '' END)
WHERE id IN (SELECT message_id FROM message_attachments);
-- engine: sqlite
-- An index over messages.content keyed by the message's rowid; the triggers also run for the messages a
-- deleted channel or server takes with it.
CREATE VIRTUAL TABLE message_search USING fts5 (
    content, content = 'messages', content_rowid = 'rowid',
    tokenize = "unicode61 remove_diacritics 0 categories 'L* Nd'"
);
INSERT INTO message_search (message_search) VALUES ('rebuild');
CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN INSERT INTO message_search (rowid, content) VALUES (new.rowid, new.content); END;
CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN INSERT INTO message_search (message_search, rowid, content) VALUES ('delete', old.rowid, old.content); END;
CREATE TRIGGER message_search_update AFTER UPDATE OF content ON messages BEGIN INSERT INTO message_search (message_search, rowid, content) VALUES ('delete', old.rowid, old.content); INSERT INTO message_search (rowid, content) VALUES (new.rowid, new.content); END;
-- engine: postgresql
-- The ICU collation lower-cases every alphabet whatever locale the database was created with (a C
-- locale would leave "Ü" as it is); the regular expression leaves only runs of letters and digits, so
-- the parser never reads "example.com" or "a-b" as one token. The attachment kinds join the words as
-- "has/image" and "has/file", which no text can produce, so the index also answers those filters.
ALTER TABLE messages ADD COLUMN search_words tsvector GENERATED ALWAYS AS (
    to_tsvector('simple'::regconfig, regexp_replace(lower(content COLLATE "und-x-icu"), '[^[:alnum:]]+', ' ', 'g'))
    || CASE WHEN attachment_kinds LIKE '%image%' THEN '''has/image'''::tsvector ELSE ''::tsvector END
    || CASE WHEN attachment_kinds LIKE '%file%' THEN '''has/file'''::tsvector ELSE ''::tsvector END
) STORED;
CREATE INDEX messages_search ON messages USING gin (search_words);
-- The newest messages of all, read first by a search for a common word.
CREATE INDEX messages_by_sequence ON messages (sequence);
