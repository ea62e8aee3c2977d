// Records the forum's tests share.
import type { ForumPost, ForumTag, ThreadMessage } from '../../core/records';

export const helpTag: ForumTag = { id: 'tag-help', name: 'Hilfe', emoji: '🆘' };
export const ideaTag: ForumTag = { id: 'tag-idea', name: 'Idee' };

export function forumPost(id: string, fields: Partial<ForumPost> = {}): ForumPost {
  return {
    id,
    title: `Post ${id}`,
    preview_text: `Vorschau ${id}`,
    creator_name: 'anna',
    reply_count: 0,
    created_at: '2026-01-01T10:00:00Z',
    last_activity: null,
    upvotes: 0,
    upvoted_by_me: false,
    pinned: false,
    archived: false,
    tags: [],
    attachments: [],
    ...fields,
  };
}

export function reply(id: string, fields: Partial<ThreadMessage> = {}): ThreadMessage {
  return { id, username: 'bernd', avatar: null, content: `Antwort ${id}`, attachments: [], ...fields };
}
