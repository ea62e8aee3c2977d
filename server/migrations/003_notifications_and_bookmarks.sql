-- Per-user notification levels of channels, muted servers, and bookmarks of messages.
CREATE TABLE channel_mutes (
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    level TEXT NOT NULL,
    until_at TEXT,
    PRIMARY KEY (user_id, channel_id)
);

CREATE TABLE server_mutes (
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    PRIMARY KEY (user_id, server_id)
);

CREATE TABLE bookmarks (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    message_id TEXT NOT NULL REFERENCES messages (id) ON DELETE CASCADE,
    note TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (user_id, message_id)
);
