-- Friendships, blocks, private notes about other users, each user's settings, and the end of a status line.

-- One friendship per pair of users, whichever of them asked: `pair_key` is the two ids in sorted order.
CREATE TABLE friendships (
    id TEXT PRIMARY KEY,
    requester_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    addressee_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    pair_key TEXT NOT NULL UNIQUE,
    status TEXT NOT NULL DEFAULT 'pending',
    created_at TEXT NOT NULL
);

CREATE INDEX friendships_by_requester ON friendships (requester_id);
CREATE INDEX friendships_by_addressee ON friendships (addressee_id);

CREATE TABLE blocks (
    blocker_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    blocked_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    PRIMARY KEY (blocker_id, blocked_id)
);

CREATE INDEX blocks_by_blocked ON blocks (blocked_id);

-- A note only its writer ever reads.
CREATE TABLE user_notes (
    writer_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    subject_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    note TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (writer_id, subject_id)
);

-- A missing row means every setting at its default.
CREATE TABLE user_settings (
    user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    dm_privacy TEXT NOT NULL DEFAULT 'everyone',
    show_online_status INTEGER NOT NULL DEFAULT 1,
    read_receipts INTEGER NOT NULL DEFAULT 1,
    notify_dm INTEGER NOT NULL DEFAULT 1,
    notify_mention INTEGER NOT NULL DEFAULT 1,
    notify_sound INTEGER NOT NULL DEFAULT 1
);

-- When the status line ends; null: it stays until changed.
ALTER TABLE users ADD COLUMN custom_status_expires_at TEXT;

CREATE INDEX users_status_by_end ON users (custom_status_expires_at) WHERE custom_status_expires_at IS NOT NULL;
