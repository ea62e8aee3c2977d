-- Reports of channel messages (one per reporter and message; a new report replaces the reason) and
-- members' nicknames per server.
CREATE TABLE message_reports (
    message_id TEXT NOT NULL REFERENCES messages (id) ON DELETE CASCADE,
    reporter_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    reason TEXT NOT NULL,
    created_at TEXT NOT NULL,
    PRIMARY KEY (message_id, reporter_id)
);

ALTER TABLE members ADD COLUMN nickname TEXT;
