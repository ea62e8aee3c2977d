-- Forum channels: their tags, posts with tags, attachments, upvotes and replies, and how each reader
-- views a forum. Everything goes with its channel.
CREATE TABLE forum_tags (
    id TEXT PRIMARY KEY,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    emoji TEXT,
    position INTEGER NOT NULL
);

CREATE INDEX forum_tags_by_channel ON forum_tags (channel_id, position);

-- The post's id is also the id of its reply thread. `reply_count` and `last_activity` follow the replies.
CREATE TABLE forum_posts (
    id TEXT PRIMARY KEY,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    creator_name TEXT NOT NULL,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    preview_text TEXT NOT NULL,
    pinned INTEGER NOT NULL DEFAULT 0,
    archived INTEGER NOT NULL DEFAULT 0,
    reply_count INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    last_activity TEXT,
    sequence BIGINT NOT NULL
);

CREATE INDEX forum_posts_by_channel ON forum_posts (channel_id, sequence);

CREATE TABLE forum_post_tags (
    post_id TEXT NOT NULL REFERENCES forum_posts (id) ON DELETE CASCADE,
    tag_id TEXT NOT NULL REFERENCES forum_tags (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    PRIMARY KEY (post_id, tag_id)
);

CREATE TABLE forum_post_attachments (
    post_id TEXT NOT NULL REFERENCES forum_posts (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    url TEXT NOT NULL,
    filename TEXT NOT NULL,
    mimetype TEXT NOT NULL,
    size BIGINT NOT NULL,
    is_spoiler INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (post_id, position)
);

CREATE TABLE forum_upvotes (
    post_id TEXT NOT NULL REFERENCES forum_posts (id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    PRIMARY KEY (post_id, user_id)
);

CREATE TABLE thread_messages (
    id TEXT PRIMARY KEY,
    post_id TEXT NOT NULL REFERENCES forum_posts (id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    username TEXT NOT NULL,
    avatar TEXT,
    content TEXT NOT NULL,
    created_at TEXT NOT NULL,
    sequence BIGINT NOT NULL
);

CREATE INDEX thread_messages_by_post ON thread_messages (post_id, sequence);

CREATE TABLE thread_message_attachments (
    message_id TEXT NOT NULL REFERENCES thread_messages (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    url TEXT NOT NULL,
    filename TEXT NOT NULL,
    mimetype TEXT NOT NULL,
    size BIGINT NOT NULL,
    is_spoiler INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (message_id, position)
);

-- A missing row means the defaults: the list layout, sorted by activity.
CREATE TABLE forum_view_prefs (
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    channel_id TEXT NOT NULL REFERENCES channels (id) ON DELETE CASCADE,
    view_mode TEXT NOT NULL,
    sort_mode TEXT NOT NULL,
    PRIMARY KEY (user_id, channel_id)
);
