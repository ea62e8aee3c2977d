-- What was done in a server and by whom: channel, role, member and server changes, newest read first.
CREATE TABLE audit_log (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    actor_id TEXT REFERENCES users (id) ON DELETE SET NULL,
    action TEXT NOT NULL,
    details TEXT NOT NULL,
    created_at TEXT NOT NULL
);

CREATE INDEX audit_log_by_server ON audit_log (server_id, created_at);
