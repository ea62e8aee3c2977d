-- Accounts, sign-in sessions and the single-use tokens of password resets and e-mail changes.
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL,
    username_key TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    avatar TEXT,
    banner TEXT,
    accent_color TEXT,
    status TEXT NOT NULL DEFAULT 'online',
    custom_status TEXT,
    custom_status_emoji TEXT,
    bio TEXT NOT NULL DEFAULT '',
    pronouns TEXT NOT NULL DEFAULT '',
    activity TEXT,
    activity_type TEXT,
    active_frame TEXT,
    active_banner_effect TEXT,
    active_profile_theme TEXT,
    active_name_effect TEXT,
    active_list_effect TEXT,
    active_speaking_ring TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);

CREATE INDEX sessions_by_user ON sessions (user_id);

CREATE TABLE account_tokens (
    token_hash TEXT PRIMARY KEY,
    purpose TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    new_email TEXT,
    expires_at BIGINT NOT NULL,
    used_at BIGINT
);

CREATE INDEX account_tokens_by_user ON account_tokens (user_id);
