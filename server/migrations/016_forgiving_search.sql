-- Messages are also found by other spellings of their words: without diacritics ("ubung" for "Übung")
-- and with the German umlauts and ß spelt out ("mueller" for "Müller", "strasse" for "Straße"). The server
-- computes these spellings (the rule needs more than SQL has) and keeps them in `search_folded` beside the
-- text; the index holds both, apart, so that matches as written can rank first. NULL marks a message whose
-- spellings are not computed yet: the server fills them for existing messages after it starts, and finds
-- them by their words as written meanwhile.
-- A search takes the last word as a beginning ("grü", "ab"), so the index also keeps the beginnings of two
-- and three characters: else each such search merges the lists of all the words that begin alike.
ALTER TABLE messages ADD COLUMN search_folded TEXT;
CREATE INDEX messages_unfolded ON messages (sequence) WHERE search_folded IS NULL;
-- engine: sqlite
DROP TRIGGER message_search_insert;
DROP TRIGGER message_search_delete;
DROP TRIGGER message_search_update;
DROP TABLE message_search;
CREATE VIRTUAL TABLE message_search USING fts5 (
    content, search_folded, content = 'messages', content_rowid = 'rowid',
    tokenize = "unicode61 remove_diacritics 0 categories 'L* Nd'", prefix = '2 3'
);
INSERT INTO message_search (message_search) VALUES ('rebuild');
CREATE TRIGGER message_search_insert AFTER INSERT ON messages BEGIN INSERT INTO message_search (rowid, content, search_folded) VALUES (new.rowid, new.content, new.search_folded); END;
CREATE TRIGGER message_search_delete AFTER DELETE ON messages BEGIN INSERT INTO message_search (message_search, rowid, content, search_folded) VALUES ('delete', old.rowid, old.content, old.search_folded); END;
-- Filling in no spellings (a text without diacritics) leaves the index as it is.
CREATE TRIGGER message_search_update AFTER UPDATE OF content, search_folded ON messages WHEN old.content IS NOT new.content OR ifnull(old.search_folded, '') IS NOT ifnull(new.search_folded, '') BEGIN INSERT INTO message_search (message_search, rowid, content, search_folded) VALUES ('delete', old.rowid, old.content, old.search_folded); INSERT INTO message_search (rowid, content, search_folded) VALUES (new.rowid, new.content, new.search_folded); END;
-- engine: postgresql
-- The other spellings join the words with a "~" before each, which no word of a text can carry, so a query
-- asks for a word as written ('muller') or in another spelling ('~muller') without reading the rows again
-- (as weights would need). They are lexemes as the server wrote them, only lower-cased like the text.
DROP INDEX messages_search;
ALTER TABLE messages DROP COLUMN search_words;
ALTER TABLE messages ADD COLUMN search_words tsvector GENERATED ALWAYS AS (
    to_tsvector('simple'::regconfig, regexp_replace(lower(content COLLATE "und-x-icu"), '[^[:alnum:]]+', ' ', 'g'))
    || CASE WHEN search_folded <> '' THEN array_to_tsvector(string_to_array(
           '~' || replace(lower(search_folded COLLATE "und-x-icu"), ' ', ' ~'), ' ')) ELSE ''::tsvector END
    || CASE WHEN attachment_kinds LIKE '%image%' THEN '''has/image'''::tsvector ELSE ''::tsvector END
    || CASE WHEN attachment_kinds LIKE '%file%' THEN '''has/file'''::tsvector ELSE ''::tsvector END
) STORED;
CREATE INDEX messages_search ON messages USING gin (search_words);
