-- Full-text search over channel messages, kept current with every send, edit and delete in the same
-- transaction. Both engines see the same words: runs of letters and decimal digits, lower-cased, nothing
-- stemmed and no stop words, so a search answers alike on either.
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
-- the parser never reads "example.com" or "a-b" as one token.
ALTER TABLE messages ADD COLUMN search_words tsvector GENERATED ALWAYS AS (
    to_tsvector('simple'::regconfig, regexp_replace(lower(content COLLATE "und-x-icu"), '[^[:alnum:]]+', ' ', 'g'))
) STORED;
CREATE INDEX messages_search ON messages USING gin (search_words);
-- The newest messages of all, read first by a search for a common word.
CREATE INDEX messages_by_sequence ON messages (sequence);
