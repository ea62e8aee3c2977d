-- A server's own emojis and stickers: a name unique in its server and the stored picture's url. Both go
-- with their server; `sequence` keeps the order of upload.
CREATE TABLE server_emojis (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    url TEXT NOT NULL,
    created_by TEXT,
    created_at TEXT NOT NULL,
    sequence BIGINT NOT NULL,
    UNIQUE (server_id, name)
);

CREATE INDEX server_emojis_by_url ON server_emojis (url);

CREATE TABLE server_stickers (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    url TEXT NOT NULL,
    created_by TEXT,
    created_at TEXT NOT NULL,
    sequence BIGINT NOT NULL,
    UNIQUE (server_id, name)
);

CREATE INDEX server_stickers_by_url ON server_stickers (url);
