-- Planned events of a server, and who is interested in each. Times are ISO 8601 texts in UTC of one form,
-- so they compare as text. Everything goes with its server; an event outlives the channel it named.
CREATE TABLE server_events (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    channel_id TEXT REFERENCES channels (id) ON DELETE SET NULL,
    creator_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT,
    start_time TEXT NOT NULL,
    end_time TEXT,
    created_at TEXT NOT NULL
);

CREATE INDEX server_events_by_server ON server_events (server_id, start_time);

CREATE INDEX server_events_by_start ON server_events (start_time);

CREATE TABLE server_event_interests (
    event_id TEXT NOT NULL REFERENCES server_events (id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    PRIMARY KEY (event_id, user_id)
);
