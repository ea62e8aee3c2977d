-- Webhooks: outside programs post into a text channel through a secret address. Only the SHA-256 of the
-- address's token is kept.
CREATE TABLE webhooks (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    creator_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    created_at TEXT NOT NULL
);

CREATE INDEX webhooks_by_channel ON webhooks (channel_id, created_at);

-- A message a webhook posted names the webhook as its author; its user_id is the webhook's maker, who
-- answers for it. The name stays when the webhook is deleted, so nobody else ever counts as its author.
ALTER TABLE messages ADD COLUMN webhook_id TEXT;

-- Reaction roles: whoever reacts to the message with the emoji holds the role while the reaction stays.
CREATE TABLE reaction_roles (
    id TEXT PRIMARY KEY,
    server_id TEXT NOT NULL REFERENCES servers (id) ON DELETE CASCADE,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    message_id TEXT NOT NULL REFERENCES messages (id) ON DELETE CASCADE,
    emoji TEXT NOT NULL,
    role_id TEXT NOT NULL REFERENCES roles (id) ON DELETE CASCADE,
    creator_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    UNIQUE (message_id, emoji)
);

CREATE INDEX reaction_roles_by_server ON reaction_roles (server_id, created_at);

-- AutoMod's rules per server; a server without a row has them switched off. `banned_words` holds one word per line.
CREATE TABLE automod_settings (
    server_id TEXT PRIMARY KEY REFERENCES servers (id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL,
    banned_words TEXT NOT NULL,
    spam_enabled INTEGER NOT NULL,
    spam_threshold INTEGER NOT NULL,
    spam_window_seconds INTEGER NOT NULL
);
